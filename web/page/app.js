// The page: the panel's resources, the controls, the microphone chain, and
// the readings shown as they come (texts at once, canvases at display rate).
'use strict';

(async () => {
  const $ = (id) => document.getElementById(id);
  const status = (text) => { $('status').textContent = text; };
  // What the tests and the performance line read.
  const stats = window.lumoStats = { blocks: 0, dropped: 0, workerMs: 0, mainMs: 0, frames: 0, shown: [] };

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((error) => status(`Offline use unavailable: ${error.message}`));
  }

  const panelData = await (await fetch('panel.json')).json();
  await Panel.loadArt(panelData.art);
  const needleWidth = Panel.art.tuningneedle.naturalWidth;
  // The strobe runs here, at display rate, on the core's display strobe.
  const strobe = new WasmStrobe(await LumoCore());
  const panel = Panel.create({ strobe: $('strobe'), meter: $('meter'), level: $('level') }, panelData.views);

  let chain = null;
  let reading = { idle: true };
  const controls = Controls.create(panelData.views, panelData.temperaments, (settings) => {
    if (chain) chain.setSettings(settings);
  });

  function show(next) {
    reading = next;
    if (!reading.idle && !reading.in_range) return;  // the display keeps its last note
    $('note').textContent = reading.note;
    $('cents').textContent = reading.cents;
    $('frequency').textContent = reading.actual;
    $('ideal').textContent = reading.ideal;
    $('diff').textContent = reading.diff;
  }

  function onMessage(message) {
    const start = performance.now();
    if (message.menus) {
      controls.showMenus(JSON.parse(message.menus));
    }
    if (message.type === 'reading') {
      ++stats.blocks;
      stats.workerMs += message.ms;
      stats.dropped = message.dropped;
    }
    if (message.reading) {
      show(JSON.parse(message.reading));
      if (message.type === 'reading') strobe.follow(reading, performance.now() / 1000);
      if (!reading.idle && reading.in_range) stats.shown.push({ at: performance.now(), note: reading.note, cents: reading.cents });
    }
    stats.mainMs += performance.now() - start;
  }

  // Drawn at display rate: the strobe moves between readings; the rest is
  // drawn again when it changed.
  function frame(now) {
    const start = performance.now();
    const strobeFrame = strobe.frame(now / 1000, panel.strobeWidth);
    panel.draw(reading, strobeFrame);
    stats.mainMs += performance.now() - start;
    ++stats.frames;
    stats.strobeRuns = strobeFrame.runs.join();
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);

  $('start').addEventListener('click', async () => {
    $('start').disabled = true;
    status('Starting the microphone…');
    try {
      const rate = Number(new URLSearchParams(location.search).get('rate')) || 0;
      stats.startedAt = performance.now();
      chain = await Microphone.start({ rate, temperaments: panelData.temperaments, settings: controls.settings(),
                                       needleWidth, onMessage });
      stats.listeningAt = performance.now();
      Object.assign(stats, { rate: chain.rate, blockLength: chain.blockLength, refused: chain.refused });
      let text = `Listening at ${chain.rate} Hz, blocks of ${chain.blockLength} frames.`;
      if (chain.refused.length) {
        const applied = Object.entries(chain.applied).filter(([k]) => /Cancellation|Suppression|GainControl/.test(k))
          .map(([k, v]) => `${k} ${v}`).join(', ');
        text += ` The browser kept ${chain.refused.join(', ')} on (applied: ${applied}).`;
      }
      status(text);
      $('start').textContent = 'Tuning';
    } catch (error) {
      status(`No microphone: ${error.message}`);
      $('start').disabled = false;
    }
  });

  setInterval(() => {
    if (!stats.blocks) return;
    $('performance').textContent = `core ${(stats.workerMs / stats.blocks).toFixed(2)} ms per block in the worker, ` +
      `${stats.blocks} blocks, ${stats.dropped} dropped`;
  }, 1000);
})();
