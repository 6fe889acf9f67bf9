// The microphone into the worklet, the worklet into the worker. The browser's
// voice processing (echo cancellation, noise suppression, automatic gain) is
// asked off: it bends the pitch and the level a tuner reads.
'use strict';

const Microphone = (() => {
  const kProcessing = ['echoCancellation', 'noiseSuppression', 'autoGainControl'];

  // What the browser kept on of what was asked off, from the track's settings.
  function refusedProcessing(track) {
    const applied = track.getSettings ? track.getSettings() : {};
    return kProcessing.filter((name) => applied[name] === true);
  }

  // options: {rate (0: the device's), temperaments, settings, needleWidth,
  // onMessage(message from the worker)}. Resolves to the running chain.
  async function start(options) {
    const audio = {};
    for (const name of kProcessing) audio[name] = false;
    const stream = await navigator.mediaDevices.getUserMedia({ audio });
    const track = stream.getAudioTracks()[0];
    const context = new AudioContext(options.rate ? { sampleRate: options.rate } : {});
    await context.audioWorklet.addModule('worklet.js');

    const worker = new Worker('worker.js');
    const channel = new MessageChannel();
    const ready = new Promise((resolve, reject) => {
      worker.onmessage = (event) => {
        if (event.data.type === 'ready') resolve(event.data);
        options.onMessage(event.data);
      };
      worker.onerror = (event) => reject(new Error(`the tuner's worker failed: ${event.message || 'not loaded'}`));
    });
    worker.postMessage({ type: 'start', rate: context.sampleRate, temperaments: options.temperaments,
                         settings: options.settings, needleWidth: options.needleWidth, port: channel.port2 },
                       [channel.port2]);
    const { blockLength } = await ready;

    const source = context.createMediaStreamSource(stream);
    const capture = new AudioWorkletNode(context, 'lumo-capture', {
      numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: { blockLength },
    });
    capture.port.postMessage({ port: channel.port1 }, [channel.port1]);
    // A silent path to the output keeps the graph pulling the worklet.
    const silence = context.createGain();
    silence.gain.value = 0;
    source.connect(capture).connect(silence).connect(context.destination);
    await context.resume();

    return {
      rate: context.sampleRate,
      blockLength,
      refused: refusedProcessing(track),
      applied: track.getSettings ? track.getSettings() : {},
      setSettings(settings) { worker.postMessage({ type: 'settings', settings }); },
    };
  }

  return { start };
})();
