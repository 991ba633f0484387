// The program's dialogs: controls at dialog-unit rectangles, redrawn whenever the program
// sends the dialog again; what the user does goes back to the program as events.
import { modals, windowEl } from './modal-window.js';
import { DU_X, DU_Y, renderControl } from './dialog-controls.js';

// Enter presses the default button (outside multi-line edits and buttons); Escape, Cancel.
function dialogKeys(w, ev) {
  if (ev.key === 'Enter' && ev.target.tagName !== 'TEXTAREA' && ev.target.tagName !== 'BUTTON') {
    const def = w.querySelector('button[data-default="1"]');
    if (def && !def.disabled) { ev.preventDefault(); def.click(); }
  } else if (ev.key === 'Escape') {
    const cancel = w.querySelector('button[data-ctl="2"]');
    if (cancel && !cancel.disabled) cancel.click();
  }
}

function openDialogWindow(m) {
  const { overlay, w, body, caption } = windowEl('dialog', m.caption, m.id);
  w.dataset.kind = 'dialog';
  body.style.width = `${m.w * DU_X}px`;
  body.style.height = `${m.h * DU_Y}px`;
  w.addEventListener('keydown', (ev) => dialogKeys(w, ev));
  modals.append(overlay);
  const parts = { overlay, w, body, caption, controls: new Map() };
  overlay._parts = parts;
  return parts;
}

// Puts text where the edit's selection is. insertText keeps the browser's undo history and
// reports the change as typing does.
function replaceSelection(edit, text) {
  if (!document.execCommand('insertText', false, text)) {
    edit.setRangeText(text, edit.selectionStart, edit.selectionEnd, 'end');
    edit.dispatchEvent(new Event('input'));
  }
}

// One-shot requests (focus, replacing an edit's selection), each applied once.
function applyRequests(m, parts) {
  const done = parts.serial || 0;
  const requests = [m.focus, m.replace].filter((r) => r && r.serial > done).sort((a, b) => a.serial - b.serial);
  for (const r of requests) {
    const control = parts.controls.get(r.control);
    if (!control) continue;
    control.focus();
    if (r.text !== undefined) replaceSelection(control, r.text);
  }
  for (const r of requests) parts.serial = Math.max(parts.serial || 0, r.serial);
}

export function showDialog(m, existing) {
  const parts = existing || openDialogWindow(m);
  parts.caption.textContent = m.caption;
  for (const c of m.controls) {
    const control = renderControl(m.id, c, parts.controls.get(c.id));
    if (!parts.controls.has(c.id)) { parts.controls.set(c.id, control); parts.body.append(control); }
  }
  applyRequests(m, parts);
  return parts.overlay;
}
