// Popup menus: the menu bar's, the file pane's and the program's own (a modal that answers
// the chosen command, or 0 when dismissed).
import { el, mnemonic } from './dom.js';
import { answer } from './transport.js';
import { pointer } from './shell-state.js';
import { modals } from './modal-window.js';

// The shell's look; the file pane draws its menu with its own classes.
const SHELL_LOOK = { menu: 'popupmenu', item: 'item', sep: 'sep' };

export function buildMenu(items, onChoose, look = SHELL_LOOK) {
  const menu = el('div', look.menu);
  menu.setAttribute('role', 'menu');
  for (const item of items) {
    if (item.sep || item.separator) menu.append(el('div', look.sep));
    else menu.append(menuRow(menu, item, onChoose, look));
  }
  menu.addEventListener('mousedown', (ev) => ev.stopPropagation());
  return menu;
}

function menuRow(menu, item, onChoose, look) {
  const row = el('div', look.item);
  row.setAttribute('role', 'menuitem');
  row.dataset.id = item.id || '';
  row.dataset.text = (item.text || '').replace(/&/g, '');
  row.append(mnemonic(item.text || ''));
  if (item.accel) row.append(el('span', 'accel', item.accel));
  const checked = typeof item.check === 'function' ? item.check() : item.checked;
  if (checked) row.classList.add('checked');
  if (item.grayed) row.classList.add('grayed');
  if (item.submenu) {
    openSubmenuOnHover(menu, row, item.submenu, onChoose, look);
  } else if (!item.grayed) {
    row.addEventListener('click', (ev) => { ev.stopPropagation(); onChoose(item.id); });
  }
  return row;
}

// A submenu opens beside its row while the pointer is there, as a menu of its own in the body.
function openSubmenuOnHover(menu, row, items, onChoose, look) {
  row.classList.add('sub');
  let sub = null;
  row.addEventListener('mouseenter', () => {
    if (sub) return;
    sub = buildMenu(items, onChoose, look);
    document.body.append(sub);
    const r = row.getBoundingClientRect();
    sub.style.left = `${r.right - 2}px`;
    sub.style.top = `${r.top - 3}px`;
  });
  menu.addEventListener('mouseover', (ev) => {
    if (sub && !row.contains(ev.target) && !sub.contains(ev.target)) { sub.remove(); sub = null; }
  });
}

// Puts a menu shown in the page at (x, y), kept inside the window.
export function placeMenu(menu, x, y) {
  menu.style.left = `${Math.max(0, Math.min(x, window.innerWidth - menu.offsetWidth - 4))}px`;
  menu.style.top = `${Math.max(0, Math.min(y, window.innerHeight - menu.offsetHeight - 4))}px`;
}

export function removeFloatingMenus() {
  document.querySelectorAll('body > .popupmenu').forEach((m) => m.remove());
}

export function showPopup(m) {
  const overlay = el('div', 'overlay');
  overlay.style.background = 'transparent';
  const menu = buildMenu(m.items, (id) => answer(m.id, id));
  menu.dataset.modalId = m.id;
  menu.dataset.kind = 'menu';
  overlay.append(menu);
  overlay.addEventListener('mousedown', (ev) => { if (ev.target === overlay) answer(m.id, 0); });
  overlay.addEventListener('contextmenu', (ev) => ev.preventDefault());
  modals.append(overlay);
  placeMenu(menu, pointer.x, pointer.y);
  const keys = (ev) => { if (ev.key === 'Escape') answer(m.id, 0); };
  document.addEventListener('keydown', keys);
  overlay._cleanup = () => document.removeEventListener('keydown', keys);
  return overlay;
}
