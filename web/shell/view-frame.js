// The view: the program's current document in its frame. A new document is fetched and
// written into a fresh frame in one go. Loading it into the frame by address costs a browser
// navigation, about as long as the rest of a page switch, and the shell could only take over
// the page's links once it had loaded, pictures included. The fresh frame gives the page's
// scripts a clean window: no timers or globals are left over from the page before.
import { $ } from './dom.js';
import { post } from './transport.js';
import { state, clipboard } from './shell-state.js';
import { hookView } from './view-links.js';

let view = $('#view');  // replaced by a fresh frame for every new document
let loadedVersion = -1;  // the view's document has loaded (its pictures included)
let shownVersion = -1;   // the document written into the view or being loaded there
let wantedVersion = 0;   // the latest document announced
let fetching = false;
let spare = null;
const pendingScripts = [];
const gbk = new TextDecoder('gb18030');

// What the view's documents hand to the rest of the shell: keys and pointer presses.
const host = {
  navigate: (address, postData) => navigate(address, postData),
  viewRect: () => view.getBoundingClientRect(),
  keydown: () => {},
  pointerDown: () => {},
};
export function setViewHooks({ keydown, pointerDown }) {
  host.keydown = keydown;
  host.pointerDown = pointerDown;
}

export function viewDoc() {
  try { return view.contentDocument; } catch (e) { return null; }
}

export const versions = () => ({ loadedVersion, wantedVersion });

export function applyScrollbars() {
  const doc = viewDoc();
  if (doc && doc.documentElement) doc.documentElement.style.overflow = state.scrollbars === false ? 'hidden' : '';
}

// Plain text only. The copy runs in the shell's own document, which holds the user's
// activation from the menu click.
function copySelection() {
  const doc = viewDoc();
  const text = doc && doc.getSelection ? doc.getSelection().toString() : '';
  clipboard.lastCopied = text;
  const area = document.createElement('textarea');
  area.value = text;
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.append(area);
  area.select();
  try { document.execCommand('copy'); } catch (e) { /* clipboard refused */ }
  area.remove();
}

// Commands the browser carries out itself: copy, select all, refresh, print.
const BROWSER_ACTIONS = {
  copy: copySelection,
  selectall: () => { const doc = viewDoc(); if (doc) doc.execCommand('selectAll'); },
  refresh: () => reloadView(),
  print: () => { try { view.contentWindow.print(); } catch (e) { /* nothing to print */ } },
};
export function browserAction(action) {
  if (Object.hasOwn(BROWSER_ACTIONS, action)) BROWSER_ACTIONS[action]();
}

// The program has a newer document.
export function documentAnnounced(version) {
  wantedVersion = version;
  showWanted();
}

async function showWanted() {
  if (fetching) return;  // the running fetch looks again when it is done
  fetching = true;
  try {
    while (wantedVersion > shownVersion) {
      const res = await fetch('/doc', { cache: 'no-store' });
      if (!res.ok) break;
      const served = Number(res.headers.get('X-Doc-Version'));
      const html = gbk.decode(await res.arrayBuffer());
      showDocument(html, Number.isFinite(served) && served > 0 ? served : wantedVersion);
    }
  } catch (e) {
    /* the program has gone; the view keeps its document */
  } finally {
    fetching = false;
  }
}

// The frame for the next document is made once the current one is on screen: making a
// frame costs several milliseconds, which a page switch then need not wait for.
function prepareSpare() {
  if (spare) return;
  spare = view.cloneNode(false);
  spare.removeAttribute('id');
  spare.hidden = true;
  view.after(spare);
}

function swapFrame() {
  const old = view;
  const fresh = spare || old.cloneNode(false);
  spare = null;
  old.hidden = true;
  old.removeAttribute('id');
  fresh.id = 'view';
  fresh.hidden = false;
  if (!fresh.isConnected) old.after(fresh);
  view = fresh;
  return old;
}

function showDocument(html, version) {
  const focused = document.activeElement === view;
  const old = swapFrame();
  const fresh = view;
  shownVersion = version;
  const doc = fresh.contentDocument;
  doc.open();
  // The document keeps the address it has when loaded by address: /doc?v=N.
  fresh.contentWindow.history.replaceState(null, '', `/doc?v=${version}`);
  hookView(doc, host);
  fresh.addEventListener('load', viewLoaded);
  doc.write(html);
  doc.close();
  old.remove();
  applyScrollbars();
  if (focused) fresh.focus();
  requestAnimationFrame(() => setTimeout(prepareSpare, 0));
}

// Refresh (F5) loads the view's document again by address, as the browser's reload does.
function reloadView() {
  shownVersion = wantedVersion;
  const target = `/doc?v=${wantedVersion}`;
  try { view.contentWindow.location.replace(target); } catch (e) { view.src = target; }
}

function scrollTop() {
  const doc = viewDoc();
  if (!doc) return 0;
  const el = doc.scrollingElement || doc.documentElement;
  return Math.round(el ? el.scrollTop : 0);
}

export async function navigate(address, postData) {
  const body = { address, scrollTop: scrollTop() };
  if (postData !== undefined) body.post = postData;
  const answer = await post('/nav', body);
  if (answer && answer.proceed) {
    // Not an internal page address: the view shows it as the browser would (an empty page).
    if (/^about:/i.test(address)) {
      loadedVersion = -1;
      shownVersion = -1;
      view.contentWindow.location.replace('about:blank');
    }
  }
}

function viewLoaded(ev) {
  if (ev.target !== view) return;
  let version = -1;
  try {
    const m = /[?&]v=(\d+)/.exec(view.contentWindow.location.search);
    if (m && view.contentWindow.location.pathname === '/doc') version = Number(m[1]);
  } catch (e) { /* foreign page */ }
  loadedVersion = version;
  hookView(viewDoc(), host);
  applyScrollbars();
  runPendingScripts();
  if (wantedVersion > shownVersion && version >= 0) showWanted();
}
view.addEventListener('load', viewLoaded);

// The program calls a function of the view's document once that document has loaded.
export function scriptCalled(call) {
  if (call.version <= loadedVersion) callScript(call);
  else pendingScripts.push(call);
}

function runPendingScripts() {
  while (pendingScripts.length && pendingScripts[0].version <= loadedVersion) callScript(pendingScripts.shift());
}

function callScript(call) {
  try {
    const fn = view.contentWindow[call.name];
    if (typeof fn === 'function') fn.apply(view.contentWindow, call.args);
  } catch (e) { /* failures are ignored */ }
}
