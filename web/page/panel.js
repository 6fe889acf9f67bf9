// The panel's displays on canvases: the strobe, the needle meter with its
// lights, and the level meter, drawn with the build's artwork where the
// core's readings place it. Coordinates are the panel's (points, y up) and
// are flipped here, once; canvases are sized for the screen's pixel ratio.
'use strict';

const Panel = (() => {
  const art = {};

  function loadArt(names) {
    return Promise.all(names.map((name) => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => { art[name] = image; resolve(); };
      image.onerror = () => reject(new Error(`cannot load art/${name}.png`));
      image.src = `art/${name}.png`;
    })));
  }

  // A canvas whose drawing is in `width` x `height` points, whatever size CSS
  // gives it on screen, with one backing pixel per device pixel.
  function surface(canvas, width, height) {
    const ctx = canvas.getContext('2d');
    canvas.style.aspectRatio = `${width} / ${height}`;
    const fit = () => {
      const scale = (canvas.clientWidth || width) / width * (window.devicePixelRatio || 1);
      const w = Math.max(1, Math.round(width * scale)), h = Math.max(1, Math.round(height * scale));
      if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
      ctx.setTransform(w / width, 0, 0, h / height, 0, 0);
      ctx.imageSmoothingEnabled = true;
    };
    return { ctx, fit, width, height };
  }

  // Draws `image` with its bottom-left corner at (x, y) of a view `height` high.
  function put(ctx, height, image, x, y, source) {
    if (!image) return;
    if (source) {
      ctx.drawImage(image, source.x, 0, source.width, image.height, x, height - y - image.height, source.width, image.height);
    } else {
      ctx.drawImage(image, x, height - y - image.height);
    }
  }

  // views: the interface file's views by id (frames, attributes).
  function create(canvases, views) {
    const frame = (id) => (views[id] && views[id].frame || [0, 0, 0, 0]).map(Number);
    const strobeFrame = frame('mStrobeView');
    const meterFrame = frame('mTuningMeterView');
    // The lights and their signs stand below the meter: the area from the
    // lowest of them up to the meter's top, in the meter's coordinates.
    const below = ['mFlatDot', 'mInTuneDot', 'mSharpDot', 'labelFlat', 'labelSharp'].map(frame);
    const bottom = Math.min(...below.map((f) => f[1]));
    const meterArea = { width: meterFrame[2], height: meterFrame[1] + meterFrame[3] - bottom };
    const levelFrames = [0, 1, 2, 3, 4, 5, 6, 7].map((i) => frame(`mLevel${i}`));
    const levelBottom = levelFrames[0][1];
    const levelHeight = levelFrames[7][1] + levelFrames[7][3] - levelBottom;

    const strobe = surface(canvases.strobe, strobeFrame[2], strobeFrame[3]);
    const meter = surface(canvases.meter, meterArea.width, meterArea.height);
    const level = surface(canvases.level, levelFrames[0][2], levelHeight);
    const text = (id) => (views[id] && views[id].attributes && views[id].attributes.stringValue) || '';

    // frame: the display strobe's {runs, offset}.
    function drawStrobe(frame) {
      const { ctx, height } = strobe;
      strobe.fit();
      ctx.clearRect(0, 0, strobe.width, height);
      put(ctx, height, art.strobeviewbackground, 0, 0);
      const { runs, offset } = frame;
      for (let i = 0; i + 1 < runs.length; i += 2) {
        put(ctx, height, art.strobeviewbar, runs[i] + offset[0], offset[1], { x: runs[i], width: runs[i + 1] });
      }
    }

    function drawMeter(reading) {
      const { ctx, width, height } = meter;
      meter.fit();
      ctx.clearRect(0, 0, width, height);
      const up = meterFrame[1] - bottom;  // the meter's bottom, above the lights' bottom
      put(ctx, height, art.tuningmeter, 0, up);
      if (reading.needle) put(ctx, height, art[reading.needle], reading.needle_x, up + reading.needle_y);
      put(ctx, height, art.tuningscale, 0, up);
      const lights = { mFlatDot: reading.flat || 'gray24x24', mInTuneDot: reading.intune || 'gray28x28',
                       mSharpDot: reading.sharp || 'gray24x24' };
      for (const [id, image] of Object.entries(lights)) {
        const f = frame(id);
        put(ctx, height, art[image], f[0] - meterFrame[0], f[1] - bottom);
      }
      ctx.fillStyle = '#a9b1bb';
      ctx.font = 'bold 26px "DejaVu Sans", sans-serif';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      for (const id of ['labelFlat', 'labelSharp']) {
        const f = frame(id);
        ctx.fillText(text(id), f[0] - meterFrame[0] + f[2] / 2, height - (f[1] - bottom) - f[3] / 2);
      }
    }

    function drawLevel(reading) {
      const { ctx, width, height } = level;
      level.fit();
      ctx.clearRect(0, 0, width, height);
      const lights = reading.lights || [];
      levelFrames.forEach((f, i) => put(ctx, height, art[lights[i] || 'gray16x16'], 0, f[1] - levelBottom));
    }

    // Each canvas is drawn again only when what it shows changed, or its size.
    const shown = {};
    const redraw = (name, key, draw) => {
      if (shown[name] === key) return;
      shown[name] = key;
      draw();
    };
    return {
      draw(reading, strobeFrame) {
        const size = `${window.devicePixelRatio} ${canvases.strobe.clientWidth} ${canvases.meter.clientWidth}`;
        redraw('strobe', `${size} ${strobeFrame.runs}`, () => drawStrobe(strobeFrame));
        redraw('meter', `${size} ${reading.in_range} ${reading.needle} ${reading.needle_x} ${reading.flat} ` +
               `${reading.intune} ${reading.sharp}`, () => drawMeter(reading));
        redraw('level', `${size} ${reading.lights}`, () => drawLevel(reading));
      },
      text,
      strobeWidth: strobeFrame[2],
    };
  }

  return { loadArt, create, art };
})();
