// The web page in Debian's Chromium, headless, with a fake microphone playing
// test tones: the reading, the block length at each context rate, the
// worklet's blocks, a temperament's target, the keyboard, offline use through
// the service worker, and no request to any other host. Prints the page's CPU and the core's time
// per block, and leaves a screenshot in WORK_DIR.
//   node browser.cjs SITE_DIR WORK_DIR      (exit 77: no Chromium to run)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { stream, wav16 } = require('./signals.cjs');
const { serve } = require('./serve.cjs');
const { cutBlocks } = require('./worklet-blocks.cjs');

const [site, work] = process.argv.slice(2);
if (!work) {
  console.error('usage: node browser.cjs SITE_DIR WORK_DIR');
  process.exit(2);
}
const kSkip = 77;

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try { fs.accessSync(file, fs.constants.X_OK); return file; } catch { /* next */ }
  }
  return null;
}
const chromium = process.env.CHROMIUM || onPath('chromium') || onPath('chromium-browser');
if (!chromium) {
  console.log('SKIP: no chromium on PATH (scripts/install-deps installs it)');
  process.exit(kSkip);
}
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch {
  console.log('SKIP: puppeteer-core is not installed (npm not found)');
  process.exit(kSkip);
}

async function launch(tone) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-fake-ui-for-media-stream',
    '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${tone}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumo-web-profile-'));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir,
                                           defaultViewport: { width: 760, height: 820, deviceScaleFactor: 2 } });
  return { browser, close: async () => { await browser.close(); fs.rmSync(userDataDir, { recursive: true, force: true }); } };
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
}

// Opens the page, starts tuning and waits for `note` `cents` (and the
// frequency's text) in the ids the page shows them in; returns the time from
// listening to the first block that read so.
async function tune(page, url, note, cents, frequency = null) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.lumoStats && document.getElementById('tuning').options.length > 1);
  // Started from the keyboard, as every control can be.
  await page.focus('#start');
  await page.keyboard.press('Enter');
  await page.waitForFunction((n, c, f) => document.getElementById('note').textContent === n &&
    document.getElementById('cents').textContent === c &&
    (f === null || document.getElementById('frequency').textContent === f), { timeout: 10000 }, note, cents, frequency);
  return page.evaluate((n, c) => {
    const s = window.lumoStats;
    const first = s.shown.find((r) => r.note === n && r.cents === c);
    return { seconds: (first.at - s.listeningAt) / 1000, rate: s.rate, blockLength: s.blockLength, refused: s.refused };
  }, note, cents);
}

const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

(async () => {
  fs.mkdirSync(work, { recursive: true });
  const server = await serve(path.resolve(site));
  const foreign = [];
  const watch = (page) => page.on('request', (r) => {
    if (!r.url().startsWith(server.url) && !r.url().startsWith('data:') && !r.url().startsWith('blob:')) foreign.push(r.url());
  });
  const tone = (name, hz) => {
    const file = path.join(work, `${name}.wav`);
    fs.writeFileSync(file, wav16(stream(48000, [{ seconds: 4, hz, amplitude: 0.5 }]), 48000));
    return file;
  };

  // The unit's block lengths: the rate times the double nearest 4/55, truncated.
  // The last one goes on offline.
  const rates = [[22050, 1603], [44100, 3207], [96000, 6981], [48000, 3490]];
  const a445 = tone('a445', 445);
  for (const [rate, length] of rates) {
    const { browser, close } = await launch(a445);
    try {
      const page = await browser.newPage();
      watch(page);
      const r = await tune(page, `${server.url}?rate=${rate}`, 'A4', '+19.6', '445.0Hz');
      check(r.rate === rate && r.blockLength === length, `${rate} Hz: blocks of ${r.blockLength} frames (${length} expected)`);
      check(r.seconds <= 0.5, `${rate} Hz: 445 Hz reads A4 +19.6 445.0Hz after ${r.seconds.toFixed(3)} s of listening`);
      if (rate !== 48000) continue;
      // Asked off, and applied so: the page would say which one the browser kept.
      check(r.refused.length === 0, `voice processing off: ${r.refused.length ? `kept ${r.refused.join(', ')}` : 'applied'}`);
      check(!/kept/.test(await text(page, 'status')), `the status: ${await text(page, 'status')}`);

      // The page's CPU while the tone plays: the main thread's task time
      // over the wall time, and the core's time per block in the worker.
      const before = await page.metrics();
      const statsBefore = await page.evaluate(() => ({ ...window.lumoStats }));
      await new Promise((done) => setTimeout(done, 3000));
      const after = await page.metrics();
      const statsAfter = await page.evaluate(() => ({ ...window.lumoStats }));
      const wall = after.Timestamp - before.Timestamp;
      const blocks = statsAfter.blocks - statsBefore.blocks;
      console.log(`performance: page main thread ${(100 * (after.TaskDuration - before.TaskDuration) / wall).toFixed(1)}% CPU, ` +
        `of which the page's own script ${(0.1 * (statsAfter.mainMs - statsBefore.mainMs) / wall).toFixed(1)}%, ` +
        `core in the worker ${((statsAfter.workerMs - statsBefore.workerMs) / blocks).toFixed(3)} ms per block ` +
        `(${blocks} blocks in ${wall.toFixed(1)} s, ${statsAfter.dropped} dropped)`);
      check(blocks >= Math.floor(wall * 48000 / length) - 2, `${blocks} blocks in ${wall.toFixed(1)} s: none held up`);
      const readings = statsAfter.shown.slice(statsBefore.shown.length).map((x) => x.cents);
      const steady = readings.filter((c) => c === '+19.6').length;
      console.log(`readings while the tone played: ${steady} of ${readings.length} at +19.6 (others: ${readings.filter((c) => c !== '+19.6').join(' ') || 'none'})`);
      await page.screenshot({ path: path.join(work, 'web-page.png'), fullPage: true });

      // The strobe moves at display rate: over a second, more frames with a
      // new pattern than blocks (sharp: the bars move, 5 Hz off the target).
      const motion = await page.evaluate(() => new Promise((done) => {
        const s = window.lumoStats;
        const starts = new Set();
        const blocks = s.blocks, frames = s.frames;
        const watch = () => { starts.add(s.strobeRuns); };
        const timer = setInterval(watch, 4);
        setTimeout(() => { clearInterval(timer); done({ patterns: starts.size, blocks: s.blocks - blocks, frames: s.frames - frames }); }, 1000);
      }));
      check(motion.patterns > motion.blocks,
            `the strobe at display rate: ${motion.patterns} patterns in ${motion.frames} frames over ${motion.blocks} blocks`);

      // The reference by keyboard: typed, then Tab commits it.
      await page.focus('#reference');
      await page.keyboard.down('Control');
      await page.keyboard.press('a');
      await page.keyboard.up('Control');
      await page.keyboard.type('442');
      await page.keyboard.press('Tab');
      await page.waitForFunction(() => document.getElementById('ideal').textContent === '442.0Hz', { timeout: 3000 })
        .then(() => check(true, 'a reference typed at the keyboard sets the target: 442.0Hz'))
        .catch(async () => check(false, `the reference typed: ideal ${await text(page, 'ideal')}`));

      // Installable: the manifest, its icon and the service worker as
      // Chromium judges them.
      const cdp = await page.createCDPSession();
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      check(installabilityErrors.length === 0,
            `installable: ${installabilityErrors.map((e) => e.errorId).join(', ') || 'no errors'}`);

      // A phone's width: nothing wider than the screen, the note large.
      await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3 });
      const phone = await page.evaluate(() => ({
        overflow: document.documentElement.scrollWidth - window.innerWidth,
        noteHeight: document.getElementById('note').getBoundingClientRect().height,
      }));
      check(phone.overflow <= 0 && phone.noteHeight >= 48,
            `a phone's width: ${phone.overflow} px too wide, the note ${phone.noteHeight.toFixed(0)} px high`);
      await page.screenshot({ path: path.join(work, 'web-page-phone.png'), fullPage: true });
      await page.setViewport({ width: 760, height: 820, deviceScaleFactor: 2 });

      // Offline: with the service worker installed and the server gone, the
      // page loads from its cache and tunes.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await server.stop();
      await page.setOfflineMode(true);
      const offline = await tune(page, server.url, 'A4', '+19.6').then(() => true, () => false);
      check(offline, 'offline: the page loads from its service worker and reads A4 +19.6');
    } finally {
      await close();
    }
  }

  // A temperament shows its target: E4 is 329.6 Hz in equal temperament and
  // 440 x 5/4 / 1.6718507624 = 329.0 Hz in quarter-comma meantone on C.
  const e4 = tone('e4', 329.63);
  const server2 = await serve(path.resolve(site));
  server.url = server2.url;
  const { browser, close } = await launch(e4);
  try {
    const page = await browser.newPage();
    watch(page);
    await tune(page, server2.url, 'E4', '±0.0').catch(() => {});
    check(await text(page, 'ideal') === '329.6Hz', `equal temperament: E4's target ${await text(page, 'ideal')}`);
    // The temperament chosen from the keyboard: focus the menu, type its name.
    await page.focus('#tuning');
    await page.keyboard.type('Quarter-comma');
    await page.waitForFunction(() => document.getElementById('ideal').textContent === '329.0Hz', { timeout: 3000 })
      .then(() => check(true, 'quarter-comma meantone: E4\'s target 329.0Hz'))
      .catch(async () => check(false, `quarter-comma meantone: E4's target ${await text(page, 'ideal')}`));
    check(await page.$eval('#tonic', (e) => !e.disabled), 'a temperament enables the tonic');

    // The worklet's blocks, rendered offline from a known stereo signal: each
    // is the next blockLength frames, the mean of the channels in float.
    for (const [rate, length] of [[8000, 581], [44100, 3207], [96000, 6981]]) {
      const r = await page.evaluate(cutBlocks, rate, length);
      check(r.received > 0 && r.wrong.length === 0,
            `${rate} Hz: ${r.received} worklet blocks of ${length} frames as the unit cuts them` +
            (r.wrong.length ? `; wrong: ${r.wrong.slice(0, 5).join(' ')}` : ''));
    }
  } finally {
    await close();
    await server2.stop();
  }

  check(foreign.length === 0, `requests to other hosts: ${foreign.length ? foreign.join(' ') : 'none'}`);
  console.log(failures ? `${failures} checks failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
})().catch((error) => {
  console.log(`FAIL ${error.stack || error}`);
  process.exit(1);
});
