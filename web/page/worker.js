// The core, off the audio thread and off the page's: blocks arrive from the
// worklet's port, each becomes one reading for the page, and the block's
// buffer goes back to the worklet for the next one.
'use strict';
importScripts('lumo-core.js', 'tuner.js');

const core = LumoCore();
let tuner = null;
let worklet = null;
let dropped = 0;

function onBlock(event) {
  const { samples, dropped: droppedBefore } = event.data;
  const start = performance.now();
  const reading = tuner.process(new Float32Array(samples));
  const ms = performance.now() - start;
  worklet.postMessage(samples, [samples]);
  dropped = droppedBefore;
  postMessage({ type: 'reading', reading, ms, dropped });
}

onmessage = async (event) => {
  const message = event.data;
  const module = await core;
  if (message.type === 'start') {
    tuner = new WasmTuner(module, message.rate);
    tuner.setTemperaments(message.temperaments);
    tuner.setSettings(message.settings);
    tuner.setNeedleWidth(message.needleWidth);
    worklet = message.port;
    worklet.onmessage = onBlock;
    postMessage({ type: 'ready', blockLength: tuner.blockLength, menus: tuner.menus(), reading: tuner.reading() });
  } else if (message.type === 'settings' && tuner) {
    tuner.setSettings(message.settings);
    postMessage({ type: 'settings', menus: tuner.menus(), reading: tuner.reading() });
  }
};
