// [audio thread] Cuts the microphone's signal into capture blocks as the unit
// does: the mean of the channels at each frame, blockLength frames a block
// (the rate times the double nearest 4/55, truncated, which the core gives).
// Each block goes to the worker through a port, its buffer transferred; the
// worker sends the buffers back. With no buffer free the block is dropped and
// counted: this thread never waits and, past the first blocks, allocates nothing.
'use strict';

const kBuffers = 8;

class CaptureProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.length = options.processorOptions.blockLength;
    this.free = [];
    for (let i = 0; i < kBuffers; ++i) this.free.push(new Float32Array(this.length));
    this.block = this.free.pop();
    this.fill = 0;
    this.dropped = 0;
    this.worker = null;
    this.port.onmessage = (event) => {
      this.worker = event.data.port;
      this.worker.onmessage = (back) => { this.free.push(new Float32Array(back.data)); };
    };
  }

  process(inputs) {
    const channels = inputs[0];
    if (!channels || channels.length === 0) return true;
    const frames = channels[0].length;
    const count = channels.length;
    for (let i = 0; i < frames; ++i) {
      let v = channels[0][i];
      if (count > 1) {
        // In float, channel 0 first, as the unit mixes.
        for (let c = 1; c < count; ++c) v = Math.fround(v + channels[c][i]);
        v = Math.fround(v / count);
      }
      if (this.block) this.block[this.fill] = v;
      if (++this.fill === this.length) this.handOn();
    }
    return true;
  }

  handOn() {
    if (this.block && this.worker) {
      this.worker.postMessage({ samples: this.block.buffer, dropped: this.dropped }, [this.block.buffer]);
    } else {
      ++this.dropped;
    }
    this.block = this.free.pop() || null;
    this.fill = 0;
  }
}

registerProcessor('lumo-capture', CaptureProcessor);
