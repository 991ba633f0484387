// The menu bar and the accelerators. Copy, select all, refresh, print and the bars' switches
// are the browser's own work; every other command goes to the program. The File menu starts with
// the pages' commands the program lists in its frame table.
import { $ } from './dom.js';
import { command, fileMenuCommand } from './transport.js';
import { buildMenu, removeFloatingMenus } from './popup.js';
import { modals } from './modal-window.js';
import { browserAction } from './view-frame.js';

const shown = (sel) => () => !$(sel).classList.contains('hidden');
const PAGE_ITEM = 'page:';
const pageItems = (window.PHONARIA_FRAME?.fileMenu || [])
  .map((item) => ({ id: `${PAGE_ITEM}${item.page}/${item.command}`, text: item.text }));
const MENUS = {
  file: [...pageItems, ...(pageItems.length ? [{ sep: true }] : []),
    { id: 'print', text: '打印(&P)...', accel: 'Ctrl+P' }, { sep: true }, { id: 'exit', text: '退出(&X)' }],
  edit: [{ id: 'copy', text: '复制(&C)', accel: 'Ctrl+C' }, { sep: true }, { id: 'selectAll', text: '全选(&A)', accel: 'Ctrl+A' }],
  view: [{ id: 'toolbar', text: '工具栏(&T)', check: shown('#toolbar') },
    { id: 'statusBar', text: '状态栏(&S)', check: shown('#statusbar') },
    { sep: true }, { id: 'refresh', text: '刷新(&R)', accel: 'F5' }],
  help: [{ id: 'help', text: '帮助(&H)' }],
};

const LOCAL_COMMANDS = new Map([
  ['copy', () => browserAction('copy')],
  ['selectAll', () => browserAction('selectall')],
  ['refresh', () => browserAction('refresh')],
  ['print', () => browserAction('print')],
  ['toolbar', () => $('#toolbar').classList.toggle('hidden')],
  ['statusBar', () => $('#statusbar').classList.toggle('hidden')],
]);

function runCommand(name) {
  const local = LOCAL_COMMANDS.get(name);
  if (local) local();
  else if (name.startsWith(PAGE_ITEM)) fileMenuCommand(name.slice(PAGE_ITEM.length));
  else command(name);
}

function acceleratorCommand(e) {
  const key = e.key;
  const plainCtrl = e.ctrlKey && !e.shiftKey && !e.altKey;
  if (key === 'F5') return 'refresh';
  if (plainCtrl && (key === 'a' || key === 'A')) return 'selectAll';
  if (plainCtrl && (key === 'c' || key === 'C')) return 'copy';
  if (e.ctrlKey && key === 'Insert') return 'copy';
  if (e.ctrlKey && !e.altKey && (key === 'p' || key === 'P')) return 'print';
  return null;
}

// Keys of the shell and of the view's document.
export function accelerator(e) {
  const name = acceleratorCommand(e);
  if (!name) return;
  if (modals.children.length) return;  // modal windows keep their own keys
  const target = e.target;
  const editing = target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable);
  if (editing && (name === 'selectAll' || name === 'copy')) return;  // copy and select inside the field
  e.preventDefault();
  runCommand(name);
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
  const menu = buildMenu(MENUS[button.dataset.menu], (name) => { closeMenus(); runCommand(name); });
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
