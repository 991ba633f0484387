// The program's modal windows: each sits on its own overlay in #modals, with a caption and
// a body, and names the modal it shows.
import { $, el } from './dom.js';

export const modals = $('#modals');

export function windowEl(cls, caption, id) {
  const overlay = el('div', 'overlay');
  const w = el('div', `window ${cls}`);
  w.dataset.modalId = id;
  w.setAttribute('role', 'dialog');
  const c = el('div', 'caption', caption);
  const body = el('div', 'body');
  w.append(c, body);
  overlay.append(w);
  return { overlay, w, body, caption: c };
}
