// The menu bar and the accelerators. Copy, select all, refresh, print and the bars' switches
// are the browser's own work; every other command goes to the program.
import { $ } from './dom.js';
import { command } from './transport.js';
import { buildMenu, removeFloatingMenus } from './popup.js';
import { modals } from './modal-window.js';
import { browserAction } from './view-frame.js';

const CMD = window.PHONARIA_FRAME.commands;
const shown = (sel) => () => !$(sel).classList.contains('hidden');
const MENUS = {
  file: [{ id: CMD.print, text: '打印(&P)...', accel: 'Ctrl+P' }, { sep: true }, { id: CMD.exit, text: '退出(&X)' }],
  edit: [{ id: CMD.copy, text: '复制(&C)', accel: 'Ctrl+C' }, { sep: true }, { id: CMD.selectAll, text: '全选(&A)', accel: 'Ctrl+A' }],
  view: [{ id: CMD.toolbar, text: '工具栏(&T)', check: shown('#toolbar') },
    { id: CMD.statusBar, text: '状态栏(&S)', check: shown('#statusbar') },
    { sep: true }, { id: CMD.refresh, text: '刷新(&R)', accel: 'F5' }],
  help: [{ id: CMD.help, text: '帮助(&H)' }],
};

const LOCAL_COMMANDS = new Map([
  [CMD.copy, () => browserAction('copy')],
  [CMD.selectAll, () => browserAction('selectall')],
  [CMD.refresh, () => browserAction('refresh')],
  [CMD.print, () => browserAction('print')],
  [CMD.toolbar, () => $('#toolbar').classList.toggle('hidden')],
  [CMD.statusBar, () => $('#statusbar').classList.toggle('hidden')],
]);

function runCommand(id) {
  const local = LOCAL_COMMANDS.get(id);
  if (local) local(); else command(id);
}

function acceleratorCommand(e) {
  const key = e.key;
  const plainCtrl = e.ctrlKey && !e.shiftKey && !e.altKey;
  if (key === 'F5') return CMD.refresh;
  if (plainCtrl && (key === 'a' || key === 'A')) return CMD.selectAll;
  if (plainCtrl && (key === 'c' || key === 'C')) return CMD.copy;
  if (e.ctrlKey && key === 'Insert') return CMD.copy;
  if (e.ctrlKey && !e.altKey && (key === 'p' || key === 'P')) return CMD.print;
  return 0;
}

// Keys of the shell and of the view's document.
export function accelerator(e) {
  const id = acceleratorCommand(e);
  if (!id) return;
  if (modals.children.length) return;  // modal windows keep their own keys
  const target = e.target;
  const editing = target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable);
  if (editing && (id === CMD.selectAll || id === CMD.copy)) return;  // copy and select inside the field
  e.preventDefault();
  runCommand(id);
}

let openMenu = null;
export function closeMenubar() {
  if (openMenu) { openMenu.el.remove(); openMenu.button.classList.remove('open'); openMenu = null; }
}

// Closes every menu drawn by the shell itself (not the program's popup menus).
export function closeMenus() {
  closeMenubar();
  removeFloatingMenus();
}

function openMenubarMenu(button) {
  const menu = buildMenu(MENUS[button.dataset.menu], (id) => { closeMenus(); runCommand(id); });
  const r = button.getBoundingClientRect();
  menu.style.left = `${r.left}px`;
  menu.style.top = `${r.bottom}px`;
  document.body.append(menu);
  button.classList.add('open');
  openMenu = { el: menu, button };
}

export function setupMenus() {
  document.addEventListener('keydown', accelerator, true);
  document.querySelectorAll('#menubar .menu').forEach((button) => {
    button.addEventListener('mousedown', (ev) => {
      ev.stopPropagation();
      const wasOpen = openMenu && openMenu.button === button;
      closeMenus();
      if (!wasOpen) openMenubarMenu(button);
    });
  });
  document.addEventListener('mousedown', () => { closeMenubar(); });
}
