// The shell page: draws the main window (menus, toolbar, the view, status bar) and the
// program's modal windows, and reports what the user does. All state lives in phonaria.
// This module puts the parts together (web/shell/) and routes the program's one event
// stream to them; /frame.js has run before it.
import { $ } from './shell/dom.js';
import { listen, post } from './shell/transport.js';
import { applyState, setupChrome } from './shell/chrome.js';
import { accelerator, closeMenus, setupMenus } from './shell/menus.js';
import { applyScrollbars, browserAction, documentAnnounced, scriptCalled, setViewHooks } from './shell/view-frame.js';
import { closeModal, openModal } from './shell/modals.js';
import { setPointer } from './shell/shell-state.js';
import { installTestHooks } from './shell/test-hooks.js';
import * as filePane from './file-pane/file-pane.js';

function showExited(stream) {
  stream.close();
  const note = document.createElement('div');
  note.id = 'exited';
  note.textContent = 'Phonaria 已退出。';
  document.body.append(note);
  document.title = 'Phonaria';
}

function connect() {
  const stream = new EventSource('/events');
  let exited = false;
  listen(stream, {
    state: (s) => { applyState(s); applyScrollbars(); },
    doc: (d) => documentAnnounced(d.version),
    script: scriptCalled,
    browser: (b) => browserAction(b.action),
    modal: openModal,
    'modal-close': (m) => closeModal(m.id),
    filepane: filePane.update,
    exit: () => { exited = true; showExited(stream); },
  });
  stream.onerror = () => {
    if (exited) stream.close();
  };
}

setupChrome();
setupMenus();
setViewHooks({ keydown: accelerator, pointerDown: closeMenus });
filePane.mount($('#filepane'));
document.addEventListener('visibilitychange', () => post('/visibility', { hidden: document.hidden }));
window.addEventListener('mousemove', (ev) => setPointer(ev.clientX, ev.clientY));
installTestHooks();
connect();
