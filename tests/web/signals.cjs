// Test signals as float32 streams, made the same way on every run.
'use strict';

// A small linear congruential generator: noise that is the same on every run.
function noiseSource(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296 * 2 - 1;
  };
}

// parts: [{seconds, hz, amplitude, harmonics, noise, vibratoCents}]
function stream(rateHz, parts, seed = 1) {
  const noise = noiseSource(seed);
  const frames = parts.reduce((n, p) => n + Math.round(p.seconds * rateHz), 0);
  const out = new Float32Array(frames);
  let at = 0;
  let phase = 0;
  for (const p of parts) {
    const n = Math.round(p.seconds * rateHz);
    const harmonics = p.harmonics || [1];
    for (let i = 0; i < n; ++i, ++at) {
      const cents = p.vibratoCents ? p.vibratoCents * Math.sin(2 * Math.PI * 5.5 * at / rateHz) : 0;
      phase += 2 * Math.PI * (p.hz || 0) * Math.pow(2, cents / 1200) / rateHz;
      let v = 0;
      harmonics.forEach((a, h) => { v += a * Math.sin((h + 1) * phase); });
      out[at] = (p.amplitude || 0) * v + (p.noise || 0) * noise();
    }
  }
  return out;
}

// A mono 16-bit WAV file of the samples.
function wav16(samples, rateHz) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), i * 2));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);  // PCM
  header.writeUInt16LE(1, 22);  // mono
  header.writeUInt32LE(rateHz, 24);
  header.writeUInt32LE(rateHz * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

module.exports = { stream, wav16 };
