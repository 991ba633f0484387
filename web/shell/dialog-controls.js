// The controls of the program's dialogs, one entry per kind: how it is made, which of the
// user's actions it reports, and how it shows the program's latest state of it.
import { el, mnemonic } from './dom.js';
import { dialogEvent } from './transport.js';
import { createReport, updateReport, createTree, updateTree } from './dialog-lists.js';

// Dialog units in pixels.
export const DU_X = 1.5, DU_Y = 1.625;

function createBox(c) {
  const label = el('label');
  const box = el('input');
  box.type = c.kind === 'check' ? 'checkbox' : 'radio';
  label.append(box, el('span'));
  return label;
}

// A date travels as yyyy-mm-dd, which the browser's date input also uses; a time as H:mm.
function createDateTime(c) {
  const input = el('input');
  input.type = c.mode === 'date' ? 'date' : 'text';
  if (c.mode === 'time') { input.placeholder = 'H:mm'; input.pattern = '[0-9]{1,2}:[0-9]{2}'; }
  return input;
}

function createEdit(c) {
  const input = el('input');
  input.type = c.password ? 'password' : 'text';
  return input;
}

function createList(c) {
  const select = el('select');
  if (c.kind === 'listbox') select.size = 4;
  return select;
}

function createGroup() {
  const group = el('fieldset');
  group.append(el('legend'));
  return group;
}

function wireText(d, c, input) {
  input.addEventListener('input', () => dialogEvent(d, c.id, 'change', input.value));
  input.addEventListener('focus', () => dialogEvent(d, c.id, 'focus', input.value));
}
function wireBox(d, c, label) {
  label.querySelector('input').addEventListener('change', (ev) => dialogEvent(d, c.id, 'click', ev.target.checked ? 1 : 0));
}
function wireList(d, c, select) {
  select.addEventListener('change', () => dialogEvent(d, c.id, 'select', select.selectedIndex));
  select.addEventListener('dblclick', () => dialogEvent(d, c.id, 'dblclick', select.selectedIndex));
}
function wireButton(d, c, button) {
  button.addEventListener('click', () => dialogEvent(d, c.id, 'click', ''));
}

function updateText(d, c, input) {
  if (input.value !== c.text && document.activeElement !== input) input.value = c.text;
  input.disabled = !c.enabled;
}
function updateBox(d, c, label) {
  const box = label.querySelector('input');
  box.checked = c.checked;
  box.disabled = !c.enabled;
  label.querySelector('span').replaceChildren(mnemonic(c.text));
}
function updateList(d, c, select) {
  const items = c.items || [];
  const same = select.options.length === items.length && items.every((t, i) => select.options[i].text === t);
  if (!same) select.replaceChildren(...items.map((t) => { const o = el('option'); o.text = t; return o; }));
  select.selectedIndex = c.selected;
  select.disabled = !c.enabled;
}
function updateProgress(d, c, bar) {
  bar.max = Math.max(1, c.max - c.min);
  bar.value = Math.max(0, c.pos - c.min);
  bar.dataset.pos = c.pos;
}
function updateButton(d, c, button) {
  button.replaceChildren(mnemonic(c.text));
  button.disabled = !c.enabled;
  if (c.default) button.dataset.default = '1';
}
const updateLabel = (d, c, node) => node.replaceChildren(mnemonic(c.text));
const nothing = () => {};

const TEXT = { wire: wireText, update: updateText };
const BOX = { create: createBox, wire: wireBox, update: updateBox };
const LIST = { create: createList, wire: wireList, update: updateList };
const STATIC = { create: () => el('div'), update: updateLabel };
const KINDS = {
  edit: { ...TEXT, create: createEdit },
  multiedit: { ...TEXT, create: () => el('textarea') },
  datetime: { ...TEXT, create: createDateTime },
  check: BOX,
  radio: BOX,
  combo: LIST,
  listbox: LIST,
  report: { create: createReport, update: updateReport },
  tree: { create: createTree, update: updateTree },
  progress: { create: () => el('progress'), update: updateProgress },
  button: { create: () => el('button'), wire: wireButton, update: updateButton },
  line: { create: () => el('div'), update: nothing },
  group: { create: createGroup, update: (d, c, group) => updateLabel(d, c, group.querySelector('legend')) },
};
const kindOf = (c) => (Object.hasOwn(KINDS, c.kind) ? KINDS[c.kind] : STATIC);

// A new control at its dialog-unit rectangle.
function createControl(d, c) {
  const kind = kindOf(c);
  const node = kind.create(c, d);
  node.classList.add('ctl', c.kind);
  node.dataset.ctl = c.id;
  node.style.left = `${c.x * DU_X}px`;
  node.style.top = `${c.y * DU_Y}px`;
  node.style.width = `${c.w * DU_X}px`;
  if (c.kind !== 'combo') node.style.height = `${c.h * DU_Y}px`;
  else node.style.height = `${Math.min(c.h, 12) * DU_Y + 4}px`;
  if (kind.wire) kind.wire(d, c, node);
  return node;
}

// The control drawn as the program last described it, made when `existing` is none.
export function renderControl(d, c, existing) {
  const node = existing || createControl(d, c);
  node.hidden = !c.visible;
  node.style.display = c.visible ? '' : 'none';
  kindOf(c).update(d, c, node);
  return node;
}
