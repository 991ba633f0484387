// The program's modal windows by kind, opened and closed as the program says; a dialog sent
// again while open is redrawn in place.
import { closeMenus } from './menus.js';
import { removeFloatingMenus, showPopup } from './popup.js';
import { showMsgbox } from './message-box.js';
import { showDialog } from './dialog.js';
import { showFileDialog } from './file-dialog.js';

const openModals = new Map();
const SHOW = {
  msgbox: showMsgbox,
  menu: showPopup,
  dialog: (m) => showDialog(m),
  filedialog: (m) => showFileDialog(m, false),
  folder: (m) => showFileDialog(m, true),
};

export function openModal(m) {
  const existing = openModals.get(m.id);
  if (existing) {
    if (m.kind === 'dialog' && existing._parts) showDialog(m, existing._parts);
    return;
  }
  closeMenus();
  const el = Object.hasOwn(SHOW, m.kind) ? SHOW[m.kind](m) : null;
  if (el) openModals.set(m.id, el);
}

export function closeModal(id) {
  const el = openModals.get(id);
  if (!el) return;
  if (el._cleanup) el._cleanup();
  removeFloatingMenus();
  el.remove();
  openModals.delete(id);
}
