// The core's display strobe on the page's main thread: measured or stopped by
// each reading, advanced at every frame.
'use strict';

class WasmStrobe {
  constructor(core) {
    this.core = core;
    this.handle = core._lumo_web_strobe_create();
  }

  // reading.strobe: [deviation Hz, cents], or null to stop; t in seconds.
  follow(reading, t) {
    if (reading.strobe) this.core._lumo_web_strobe_measure(this.handle, t, reading.strobe[0], reading.strobe[1]);
    else this.core._lumo_web_strobe_stop(this.handle, t);
  }

  // The lit runs at time t across `width` points: {runs: [runStart, run, ...], offset: [x, y]}.
  frame(t, width) { return JSON.parse(this.frameText(t, width)); }

  frameText(t, width) { return this.core.UTF8ToString(this.core._lumo_web_strobe_frame(this.handle, t, width)); }
}

if (typeof module !== 'undefined') module.exports = { WasmStrobe };
