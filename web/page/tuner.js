// The core's tuner, as the worker and the tests call it: samples in, the
// reading of each capture block out (JSON text, parsed by the caller).
'use strict';

class WasmTuner {
  // core: the instantiated module; rate: the audio context's sample rate.
  constructor(core, rateHz) {
    this.core = core;
    this.handle = core._lumo_web_create(rateHz);
    this.blockLength = core._lumo_web_block_length(this.handle);
    this.samples = this.blockLength > 0 ? core._malloc(this.blockLength * 4) : 0;
  }

  // rows: [{bits: [12 float bit patterns]}], in menu order.
  setTemperaments(rows) {
    const bytes = rows.length * 12 * 4;
    const at = this.core._malloc(Math.max(bytes, 4));
    const view = new Uint32Array(this.core.HEAPU8.buffer, at, rows.length * 12);
    rows.forEach((row, r) => view.set(row.bits, r * 12));
    this.core._lumo_web_set_temperaments(this.handle, at, rows.length);
    this.core._free(at);
  }

  setSettings({reference, tuning, tonic, transpose}) {
    this.core._lumo_web_set_settings(this.handle, reference, tuning, tonic, transpose);
  }

  // The width of the needle picture, in points.
  setNeedleWidth(points) { this.core._lumo_web_set_needle_width(this.handle, points); }

  // block: a Float32Array of blockLength samples.
  process(block) {
    // The heap may have grown since the last block: a fresh view each time.
    new Float32Array(this.core.HEAPU8.buffer, this.samples, this.blockLength).set(block);
    return this.core.UTF8ToString(this.core._lumo_web_process(this.handle, this.samples, this.blockLength));
  }

  reading() { return this.core.UTF8ToString(this.core._lumo_web_reading(this.handle)); }

  menus() { return this.core.UTF8ToString(this.core._lumo_web_menus(this.handle)); }
}

if (typeof module !== 'undefined') module.exports = { WasmTuner };
