// The main window's chrome: the toolbar, the status bar, the tray button, the title and the
// tab's icon, all drawn from the frame state the program sends.
import { $, el, picture } from './dom.js';
import { command, post, showPage } from './transport.js';
import { state, setPointer } from './shell-state.js';

const FRAME = window.PHONARIA_FRAME;
// By the tray picture's name ('program', 'checking', 'noPhone', 'idle'); 'none' has no file.
const trayIconSrc = (name) => FRAME.trayPictures[name] ?? '/res/icons/blank.svg';

let hoverLabel = null;  // the prompt of the toolbar button or link under the pointer
let lastNews = null;

export function showMessage() {
  $('#pane-message').textContent = state.busy ? '工作中...' : (hoverLabel !== null ? hoverLabel : (state.message || '就绪'));
}

// null: the pointer has left; '' (not shown) marks a link whose label is still asked for.
export function setHoverLabel(label, show = true) {
  hoverLabel = label;
  if (show) showMessage();
}
export const hovering = () => hoverLabel !== null;

// The pictures come from the frame table, by name.
function nameFramePictures() {
  $('#favicon').setAttribute('href', trayIconSrc('program'));
  $('#tray-icon').src = trayIconSrc('idle');
  $('#disconnect img').src = FRAME.toolbarIcons.disconnect;
  $('#disconnect').dataset.command = 'disconnect';
}

// The pages' buttons come from the program's page table, before the separator.
function addPageButtons() {
  const separator = $('#toolbar .tb-sep');
  for (const entry of FRAME.toolbar) {
    const button = el('button', 'tb');
    button.dataset.page = entry.page;
    button.dataset.prompt = entry.prompt;
    button.title = entry.prompt;
    button.append(picture(entry.icon), el('span', '', entry.text));
    $('#toolbar').insertBefore(button, separator);
  }
}

export function setupChrome() {
  nameFramePictures();
  addPageButtons();
  document.querySelectorAll('#toolbar .tb').forEach((button) => {
    button.addEventListener('click', () => {
      if (button.disabled) return;
      if (button.dataset.page) showPage(button.dataset.page); else command(button.dataset.command);
    });
    button.addEventListener('mouseenter', () => setHoverLabel(button.dataset.prompt));
    button.addEventListener('mouseleave', () => setHoverLabel(null));
  });
  $('#tray').addEventListener('click', (ev) => {
    setPointer(ev.clientX, ev.clientY);
    if (window.Notification && Notification.permission === 'default') Notification.requestPermission().catch(() => {});
    post('/traymenu');
  });
}

function applyToolbar(s) {
  document.querySelectorAll('#toolbar .tb').forEach((b) => {
    if (!b.dataset.page) {
      b.disabled = !s.disconnectEnabled;
    } else {
      b.disabled = s.busy;
      b.classList.toggle('pressed', b.dataset.page === s.pageKey);
      b.setAttribute('aria-pressed', String(b.dataset.page === s.pageKey));
    }
  });
}

function applyStatusBar(s) {
  showMessage();
  $('#pane-work').textContent = s.status || '';
  $('#pane-phone').textContent = s.phone || '';
  $('#pane-port').textContent = s.port || '';
  $('#pane-speed').textContent = s.speed || '';
  $('#filepane').hidden = !s.filePane;
  $('#splitter').hidden = !s.filePane;
}

function applyTray(s) {
  const icon = s.inTray ? trayIconSrc(s.trayIcon) : trayIconSrc('program');
  if ($('#favicon').getAttribute('href') !== icon) $('#favicon').setAttribute('href', icon);
  $('#tray-icon').src = trayIconSrc(s.checkTimer || s.autoCheck ? 'checking' : 'idle');
  document.title = s.inTray ? s.tooltip : 'Phonaria';
  // News found from the tray also raises a desktop notification, when allowed.
  if (s.inTray && s.news > 0 && s.news !== lastNews) {
    try {
      if (window.Notification && Notification.permission === 'granted') new Notification('Phonaria', { body: s.tooltip });
    } catch (e) { /* notifications unavailable */ }
  }
  lastNews = s.inTray ? s.news : 0;
}

export function applyState(s) {
  Object.assign(state, s);
  applyToolbar(s);
  applyStatusBar(s);
  applyTray(s);
  document.body.dataset.busy = String(!!s.busy);
  document.body.dataset.inTray = String(!!s.inTray);
  document.body.dataset.trayIcon = s.trayIcon || 'none';
}
