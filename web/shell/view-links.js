// The view document's links, forms and pointer: a link or a form of the program's pages
// is a navigation the program decides on; outside pages never open inside the view.
import { getJson, post } from './transport.js';
import { clipboard, setPointer } from './shell-state.js';
import { setHoverLabel, hovering } from './chrome.js';

// A link's address as the program's pages name it: page addresses under about:blank.
export function toAddress(raw) {
  const text = (raw || '').trim();
  if (/^about:/i.test(text)) return text;
  if (text.startsWith('/')) return 'about:blank' + text;
  if (/^[a-z][a-z0-9+.-]*:/i.test(text)) return text;
  return 'about:blank/' + text;
}

function anchorOf(target) {
  return target && target.closest ? target.closest('a[href], area[href]') : null;
}

// A cell of a long list that stands for a link (app/kit/list_table.h): its row gives the
// position (data-p), its column the command up to it (the table's <col data-c>).
function listCellOf(target) {
  const td = target && target.closest ? target.closest('td') : null;
  const p = td && td.parentElement.getAttribute('data-p');
  if (p === null || p === undefined) return null;
  const columns = td.closest('table').querySelector(':scope > colgroup');
  const col = columns && columns.children[td.cellIndex];
  const command = col && col.getAttribute('data-c');
  return command ? { element: td, raw: command + p } : null;
}

// The link under `target`: its element and its address as written.
function linkOf(target) {
  const a = anchorOf(target);
  if (a) return { element: a, raw: a.getAttribute('href') };
  return listCellOf(target);
}

function follow(link, host) {
  const raw = link.raw;
  if (/^\s*https?:\/\//i.test(raw)) {
    // Outside pages never open inside the view; target=_blank ones open a new tab.
    if ((link.element.getAttribute('target') || '').toLowerCase() === '_blank') window.open(raw, '_blank', 'noopener');
    return;
  }
  if (/^\s*mailto:/i.test(raw) || raw.startsWith('/local/') || raw.startsWith('/card-folder/')) {
    // Mail addresses are the browser's (its mail handler, in a new window); local files
    // and the contact folder's listing open in a new tab. None is a command of the program.
    window.open(raw.trim(), '_blank', 'noopener');
    return;
  }
  host.navigate(toAddress(raw));
}

function onClick(ev, host) {
  const link = linkOf(ev.target);
  if (!link || ev.button !== 0) return;
  if (/^\s*javascript:/i.test(link.raw) || link.raw.startsWith('#')) return;
  ev.preventDefault();
  follow(link, host);
}

// Enter on a list's linked cell follows it, as it follows a focused link.
function onKeyDown(ev, host) {
  if (ev.key !== 'Enter' || ev.defaultPrevented) return;
  const link = listCellOf(ev.target);
  if (!link || link.element !== ev.target) return;
  ev.preventDefault();
  follow(link, host);
}

function onSubmit(ev, host) {
  const form = ev.target;
  ev.preventDefault();
  const data = new URLSearchParams(new FormData(form, ev.submitter || undefined)).toString();
  const address = toAddress(form.getAttribute('action') || '');
  if ((form.getAttribute('method') || 'get').toLowerCase() === 'post') host.navigate(address, data);
  else host.navigate(address + (data ? (address.includes('?') ? '&' : '?') + data : ''));
}

// The status bar names the program's command behind the link under the pointer.
async function onMouseOver(ev) {
  const link = linkOf(ev.target);
  if (!link) return;
  const raw = link.raw;
  const address = /^\s*https?:\/\//i.test(raw) ? raw : toAddress(raw);
  setHoverLabel('', false);
  const res = await getJson('/label?a=' + encodeURIComponent(address));
  const now = linkOf(ev.target);
  if (res && now && now.element === link.element && hovering()) setHoverLabel(res.text);
}

function onMouseOut(ev) {
  if (linkOf(ev.target) && !linkOf(ev.relatedTarget)) setHoverLabel(null);
}

// Pointer positions in the view, in the shell's coordinates.
function notePointer(ev, host) {
  const r = host.viewRect();
  setPointer(r.left + ev.clientX, r.top + ev.clientY);
}

// Copy puts plain text only on the clipboard.
function onCopy(ev, doc) {
  const text = doc.getSelection ? doc.getSelection().toString() : '';
  clipboard.lastCopied = text;
  ev.clipboardData.setData('text/plain', text);
  ev.preventDefault();
}

export function hookView(doc, host) {
  if (!doc || doc.__phonariaHooked) return;
  doc.__phonariaHooked = true;
  doc.addEventListener('click', (ev) => onClick(ev, host), true);
  doc.addEventListener('submit', (ev) => onSubmit(ev, host), true);
  doc.addEventListener('mouseover', onMouseOver);
  doc.addEventListener('mouseout', onMouseOut);
  doc.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    notePointer(ev, host);
    post('/contextmenu');
  });
  doc.addEventListener('mousedown', (ev) => {
    notePointer(ev, host);
    host.pointerDown();
  });
  doc.addEventListener('copy', (ev) => onCopy(ev, doc));
  doc.addEventListener('keydown', (ev) => host.keydown(ev), true);
  doc.addEventListener('keydown', (ev) => onKeyDown(ev, host));
  doc.addEventListener('dragover', (ev) => ev.preventDefault());
  doc.addEventListener('drop', (ev) => ev.preventDefault());
}
