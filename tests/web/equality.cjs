// The core as WebAssembly against the native build: every field of every
// block's reading, on a table of streams, settings and sample rates.
//   node equality.cjs SITE_DIR NATIVE_TOOL TEMPERAMENTS_RESOURCE WORK_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { stream } = require('./signals.cjs');

const [site, tool, resource, work] = process.argv.slice(2);
if (!work) {
  console.error('usage: node equality.cjs SITE_DIR NATIVE_TOOL TEMPERAMENTS_RESOURCE WORK_DIR');
  process.exit(2);
}
const { WasmTuner } = require(path.resolve(site, 'tuner.js'));
const { WasmStrobe } = require(path.resolve(site, 'strobe.js'));
const { temperaments } = JSON.parse(fs.readFileSync(path.join(site, 'panel.json'), 'utf8'));

const rates = [8000, 11025, 22050, 44100, 48000, 96000, 192000];
const guitarE = [1, 0.6, 0.4, 0.25, 0.15, 0.1];
// Each stream, with the settings it runs under.
const cases = [
  { name: 'A4 445 Hz', parts: [{ seconds: 1.5, hz: 445, amplitude: 0.5 }] },
  { name: 'low E with harmonics', parts: [{ seconds: 1.5, hz: 82.41, amplitude: 0.3, harmonics: guitarE }] },
  { name: 'silence, tone, silence', parts: [{ seconds: 0.4 }, { seconds: 0.8, hz: 1318.5, amplitude: 0.8 }, { seconds: 0.6 }] },
  { name: 'noise', parts: [{ seconds: 0.8, noise: 0.5 }] },
  { name: 'quiet tone under the gate', parts: [{ seconds: 0.6, hz: 220, amplitude: 0.008 }] },
  { name: 'vibrato in noise', parts: [{ seconds: 1.2, hz: 440, amplitude: 0.4, noise: 0.05, vibratoCents: 20 }] },
  { name: 'A0', parts: [{ seconds: 1.5, hz: 27.5, amplitude: 0.9, harmonics: [1, 0.5, 0.3] }] },
  { name: 'full scale and beyond', parts: [{ seconds: 0.5, hz: 3000, amplitude: 1.5 }] },
  { name: 'meantone on D, transposed', settings: ['415', '2', '2', '-2'],
    parts: [{ seconds: 1.0, hz: 415 * Math.pow(2, 5 / 12), amplitude: 0.5 }] },
];

// After each block the dump shows the display strobe's next frames, 1/60 s
// apart, across 688 points, as lumo-web-tool's dump does.
const kStrobeFramesPerBlock = 4;
const kFrameSeconds = 1 / 60;

fs.mkdirSync(work, { recursive: true });
const core = require(path.resolve(site, 'lumo-core.js'));
let failed = 0, compared = 0;
const wasmTimes = [], nativeTimes = [];

core({ wasmBinary: fs.readFileSync(path.join(site, 'lumo-core.wasm')) }).then((module) => {
  for (const rate of rates) {
    for (const c of cases) {
      const samples = stream(rate, c.parts);
      const file = path.join(work, `stream-${rate}.f32`);
      fs.writeFileSync(file, Buffer.from(samples.buffer));
      const settings = c.settings || [];
      const run = spawnSync(tool, ['dump', String(rate), resource, file, ...settings],
                            { encoding: 'utf8', maxBuffer: 1 << 28 });
      if (run.status !== 0) throw new Error(`${tool} failed: ${run.stderr}`);
      const native = run.stdout;
      const timing = /([0-9.]+) us per block/.exec(run.stderr);
      if (timing) nativeTimes.push({ rate, us: Number(timing[1]) });
      const tuner = new WasmTuner(module, rate);
      tuner.setTemperaments(temperaments);
      if (settings.length) {
        tuner.setSettings({ reference: Math.fround(Number(settings[0])), tuning: +settings[1],
                            tonic: +settings[2], transpose: +settings[3] });
      }
      tuner.setNeedleWidth(10);  // as the native dump sets it, and the strobe's width
      const lines = [tuner.menus(), tuner.reading()];
      const n = tuner.blockLength;
      const start = process.hrtime.bigint();
      const strobe = new WasmStrobe(module);
      let blocks = 0;
      for (let at = 0; at + n <= samples.length; at += n, ++blocks) {
        const line = tuner.process(samples.subarray(at, at + n));
        lines.push(line);
        const reading = JSON.parse(line);
        strobe.follow(reading, reading.t);
        for (let frame = 0; frame < kStrobeFramesPerBlock; ++frame) {
          lines.push(strobe.frameText(reading.t + frame * kFrameSeconds, 688));
        }
      }
      if (blocks > 0) wasmTimes.push({ rate, us: Number(process.hrtime.bigint() - start) / 1e3 / blocks });
      const expected = native.trimEnd().split('\n');
      if (expected.length !== lines.length) {
        console.log(`FAIL ${rate} Hz ${c.name}: ${lines.length} lines from wasm, ${expected.length} native`);
        ++failed;
        continue;
      }
      for (let i = 0; i < lines.length; ++i) {
        ++compared;
        if (lines[i] !== expected[i]) {
          ++failed;
          console.log(`FAIL ${rate} Hz ${c.name}, line ${i}:\n  native ${expected[i]}\n  wasm   ${lines[i]}`);
          break;
        }
      }
      // A reading that never names a note proves nothing about the notes.
      const last = lines[lines.length - 1 - kStrobeFramesPerBlock];
      if (c.name === 'A4 445 Hz' && !last.includes('"cents":"+19.6"')) {
        ++failed;
        console.log(`FAIL ${rate} Hz ${c.name}: last reading ${last}`);
      }
    }
  }
  const mean = (times) => {
    const at = times.filter((t) => t.rate === 44100).map((t) => t.us);
    return (at.reduce((a, b) => a + b, 0) / at.length).toFixed(1);
  };
  console.log(`time per block at 44100 Hz (mean over the streams): wasm ${mean(wasmTimes)} us, native ${mean(nativeTimes)} us`);
  console.log(`${compared} readings compared, ${failed} differing`);
  process.exit(failed ? 1 : 0);
});
