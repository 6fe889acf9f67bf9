// The capture worklet's blocks against the unit's cut, for the browser test.
'use strict';

// [in the page] Runs the capture worklet in an OfflineAudioContext over 1.5 s
// of a stereo signal; returns how many blocks came and which differ.
async function cutBlocks(rate, length) {
  const frames = Math.round(rate * 1.5);
  const context = new OfflineAudioContext(2, frames, rate);
  await context.audioWorklet.addModule('worklet.js');
  const buffer = context.createBuffer(2, frames, rate);
  const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
  for (let i = 0; i < frames; ++i) {
    left[i] = 0.6 * Math.sin(2 * Math.PI * 441 * i / rate);
    right[i] = 0.3 * Math.sin(2 * Math.PI * 97 * i / rate) + ((i * 7919) % 13) / 1300;
  }
  const node = new AudioWorkletNode(context, 'lumo-capture', {
    numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1], channelCount: 2, channelCountMode: 'explicit',
    processorOptions: { blockLength: length } });
  const channel = new MessageChannel();
  let received = 0;
  const wrong = [];
  channel.port2.onmessage = (event) => {
    const block = new Float32Array(event.data.samples);
    const index = received + event.data.dropped;  // blocks dropped for want of a buffer still count
    ++received;
    for (let i = 0; i < length; ++i) {
      const at = index * length + i;
      const mean = Math.fround(Math.fround(left[at] + right[at]) / 2);
      if (block.length !== length || !Object.is(block[i], mean)) { wrong.push(`${index}:${i}`); break; }
    }
    channel.port2.postMessage(event.data.samples, [event.data.samples]);
  };
  node.port.postMessage({ port: channel.port1 }, [channel.port1]);
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(node).connect(context.destination);
  source.start();
  // The port reaches the worklet as a message: held at the first render
  // quantum until it has arrived.
  context.suspend(128 / rate).then(() => new Promise((done) => setTimeout(done, 200))).then(() => context.resume());
  await context.startRendering();
  await new Promise((done) => setTimeout(done, 300));
  return { received, wrong };
}

module.exports = { cutBlocks };
