// The four settings: reference, temperament, tonic and transposition, as the
// panel offers them (its interface file gives the titles, the ranges and the
// menu items), plus the texts that depend on them. Plain form controls, so
// the keyboard reaches every one.
'use strict';

const Controls = (() => {
  function option(select, value, title, tip) {
    const item = document.createElement('option');
    item.value = String(value);
    item.textContent = title;
    if (tip) item.title = tip;
    select.append(item);
  }

  // views: the interface file's views; temperaments: the rows in menu order;
  // onChange(settings) is called with every change the user makes.
  function create(views, temperaments, onChange) {
    const attr = (id) => (views[id] && views[id].attributes) || {};
    const $ = (id) => document.getElementById(id);
    for (const [id, view] of [['label-reference', 'labelReference'], ['label-tuning', 'labelTuning'],
      ['label-tonic', 'labelTonic'], ['label-transpose', 'labelTranspose'], ['label-cents', 'labelCents'],
      ['label-measured', 'labelMeasured'], ['label-ideal', 'labelIdeal'], ['label-difference', 'labelDifference']]) {
      $(id).textContent = attr(view).stringValue || '';
    }

    const stepper = attr('uiReferencePitchStepper');
    const lowest = Number(stepper.minValue), highest = Number(stepper.maxValue);
    const reference = $('reference');
    Object.assign(reference, { min: lowest, max: highest, step: stepper.increment, value: Number(stepper.value).toFixed(1) });

    // Tuning t: 0 equal temperament, t >= 1 the temperament row t - 1.
    const tuning = $('tuning');
    option(tuning, 0, (attr('uiTuningPopUpButton').items || [])[0]);
    temperaments.forEach((row, i) => option(tuning, i + 1, row.name, row.tip));

    const tonic = $('tonic');
    for (let i = 0; i < 12; ++i) option(tonic, i, '');

    // Item i of the transposition menu means i - 11 semitones.
    const transpose = $('transpose');
    const items = attr('mTransposePopUpButton').items || [];
    const middle = (items.length - 1) / 2;
    items.forEach((title, i) => option(transpose, i - middle, title));
    transpose.value = String(Number(attr('mTransposePopUpButton').selectedIndex || middle) - middle);

    const settings = () => ({
      reference: Math.fround(Number(reference.value)),
      tuning: Number(tuning.value),
      tonic: Number(tonic.value),
      transpose: Number(transpose.value),
    });

    // A reference out of range is clamped, and shown with one decimal.
    reference.addEventListener('change', () => {
      let value = Number(reference.value);
      if (!Number.isFinite(value)) value = Number(stepper.value);
      value = Math.min(highest, Math.max(lowest, value));
      reference.value = value.toFixed(1);
      onChange(settings());
    });
    for (const select of [tuning, tonic, transpose]) select.addEventListener('change', () => onChange(settings()));
    $('controls').addEventListener('submit', (event) => event.preventDefault());

    return {
      settings,
      // menus: the core's texts for the settings (tonic titles, label).
      showMenus(menus) {
        (menus.tonic_menu || []).forEach((title, i) => { tonic.options[i].textContent = title; });
        tonic.disabled = !menus.tonic_enabled;
        $('transpose-label').textContent = menus.transpose_label || '';
      },
    };
  }

  return { create };
})();
