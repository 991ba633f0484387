// The file list pane: the phone folder's entries in a details list. The program
// keeps the list model and does the work; this module draws the list and reports
// what the user does (menu, keys, double click, label edits, drag out, drop in)
// to /file-pane/action, each with the version of the listing its rows come from. Names are
// always set as text, never as markup. The shell mounts it and hands it each listing from
// its event stream.
import { el } from '../shell/dom.js';
import { post } from '../shell/transport.js';
import { buildMenu, placeMenu } from '../shell/popup.js';

const MENU_LOOK = { menu: 'fp-menu', item: 'fp-menu-item', sep: 'fp-menu-separator' };

const COLUMNS = [
  { key: 'name', title: '名称', width: 180, align: 'left' },
  { key: 'size', title: '大小', width: 100, align: 'right' },
  { key: 'type', title: '类型', width: 138, align: 'left' },
  { key: 'date', title: '修改日期', width: 128, align: 'left' },
];

const state = {
  root: null, body: null, model: { folder: '\\', items: [], version: 0 },
  rows: [], selected: new Set(), anchor: -1, sort: null, editing: null, menu: null, draggingOut: false,
};

async function action(body) {
  return (await post('/file-pane/action', body)) || {};
}

function selectedIds() {
  return state.rows.filter((r) => state.selected.has(r.id)).map((r) => r.id);
}

function sortedItems(items) {
  const list = items.slice();
  if (!state.sort) return list;
  const { key, dir } = state.sort;
  const value = (it) => (key === 'size' ? Number(String(it.size).replace(/,/g, '')) || -1 : String(it[key] || '').toLowerCase());
  list.sort((a, b) => {
    if (a.folder !== b.folder) return a.folder ? -1 : 1;
    const x = value(a), y = value(b);
    return (x < y ? -1 : x > y ? 1 : 0) * dir;
  });
  return list;
}

function render() {
  const body = state.body;
  body.textContent = '';
  state.rows = sortedItems(state.model.items || []);
  for (const item of state.rows) body.appendChild(makeRow(item));
  syncSelection();
}

function makeRow(item) {
  const tr = el('tr', 'fp-row');
  tr.dataset.id = String(item.id);
  tr.draggable = !item.placeholder;
  for (const col of COLUMNS) {
    const td = el('td', 'fp-' + col.key);
    td.style.textAlign = col.align;
    if (col.key === 'name') {
      if (item.icon) {
        const img = el('img', 'fp-icon');
        img.src = item.icon;
        img.alt = '';
        td.appendChild(img);
      }
      td.appendChild(el('span', 'fp-label', item.name));
    } else {
      td.textContent = item[col.key] || '';
    }
    tr.appendChild(td);
  }
  return tr;
}

function syncSelection() {
  for (const tr of state.body.children) tr.classList.toggle('fp-selected', state.selected.has(Number(tr.dataset.id)));
}

function rowOf(target) {
  const tr = target && target.closest ? target.closest('tr.fp-row') : null;
  return tr && state.body.contains(tr) ? tr : null;
}

function indexOfId(id) {
  return state.rows.findIndex((r) => r.id === id);
}

function clickRow(tr, e) {
  const id = Number(tr.dataset.id);
  const index = indexOfId(id);
  if (e.shiftKey && state.anchor >= 0) {
    if (!e.ctrlKey) state.selected.clear();
    const [a, b] = [Math.min(state.anchor, index), Math.max(state.anchor, index)];
    for (let i = a; i <= b; ++i) state.selected.add(state.rows[i].id);
  } else if (e.ctrlKey || e.metaKey) {
    if (state.selected.has(id)) state.selected.delete(id); else state.selected.add(id);
    state.anchor = index;
  } else {
    state.selected.clear();
    state.selected.add(id);
    state.anchor = index;
  }
  syncSelection();
}

// `name`: one of the pane's commands as the program names them ('open', 'delete', ...).
async function command(name) {
  const hasFile = state.rows.some((r) => state.selected.has(r.id) && !r.folder);
  // A tab opened during the user's gesture survives popup blocking; it is pointed at
  // the file once the program has fetched it.
  const tab = name === 'open' && hasFile ? window.open('about:blank', '_blank') : null;
  const answer = await action({ action: 'command', command: name, selected: selectedIds(), version: state.model.version });
  const opened = (answer.open || []).slice();
  if (tab) {
    if (opened.length) tab.location.href = opened.shift().url; else tab.close();
  }
  for (const file of opened) window.open(file.url, '_blank');
  if (answer.selectAll) {
    for (const r of state.rows) state.selected.add(r.id);
    syncSelection();
  }
  if (answer.edit !== undefined) startEdit(Number(answer.edit), false);
  if (answer.newFolder) newFolder();
}

function newFolder() {
  const item = {
    id: -1, name: '', folder: true, placeholder: true, size: '', date: '',
    type: state.model.folderType || '', icon: state.model.folderIcon || '',
  };
  state.rows.push(item);
  const tr = makeRow(item);
  state.body.appendChild(tr);
  state.selected.clear();
  state.selected.add(-1);
  syncSelection();
  startEdit(-1, true);
}

function startEdit(id, placeholder) {
  const tr = state.body.querySelector('tr[data-id="' + id + '"]');
  if (!tr || state.editing) return;
  const label = tr.querySelector('.fp-label');
  const input = el('input', 'fp-edit');
  input.type = 'text';
  input.value = label.textContent;
  label.replaceWith(input);
  state.editing = { id, tr, input, label, placeholder, done: false };
  input.focus();
  input.select();
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') { e.preventDefault(); finishEdit(input.value); }
    if (e.key === 'Escape') { e.preventDefault(); finishEdit(null); }
  });
  input.addEventListener('blur', () => finishEdit(input.value));
}

async function finishEdit(text) {
  const edit = state.editing;
  if (!edit || edit.done) return;
  edit.done = true;
  const cancelled = text === null || text === '' || (!edit.placeholder && text === edit.label.textContent);
  const answer = await action({
    action: 'endedit', id: edit.id, text: cancelled ? null : text, version: state.model.version,
  });
  state.editing = null;
  if (edit.placeholder && (cancelled || answer.removePlaceholder || !answer.accept)) {
    edit.tr.remove();
    state.rows = state.rows.filter((r) => r.id !== -1);
    state.selected.delete(-1);
    return;
  }
  if (answer.accept && !cancelled) edit.label.textContent = text;
  edit.input.replaceWith(edit.label);
}

function closeMenu() {
  if (state.menu) state.menu.remove();
  state.menu = null;
}

async function contextMenu(e) {
  e.preventDefault();
  closeMenu();
  const tr = rowOf(e.target);
  if (tr && !state.selected.has(Number(tr.dataset.id))) clickRow(tr, {});
  if (!tr) { state.selected.clear(); syncSelection(); }
  const answer = await action({ action: 'menu', selected: selectedIds(), count: state.rows.length });
  const items = answer.items || [];
  if (!items.length) return;
  const entries = items.map((item) => (item.command ? { id: item.command, text: item.text } : { sep: true }));
  const menu = buildMenu(entries, (name) => { closeMenu(); command(name); }, MENU_LOOK);
  document.body.appendChild(menu);
  // Opens at the pointer, kept inside the window.
  placeMenu(menu, e.clientX, e.clientY);
  state.menu = menu;
}

function keyDown(e) {
  if (state.editing) return;
  if (e.key === 'Delete') { e.preventDefault(); command('delete'); }
  else if (e.key === 'F5') { e.preventDefault(); command('refresh'); }
  else if ((e.ctrlKey || e.metaKey) && (e.key === 'a' || e.key === 'A')) { e.preventDefault(); command('selectAll'); }
  else if (e.key === 'F2') { e.preventDefault(); command('rename'); }
  else if (e.key === 'Enter') { e.preventDefault(); command('open'); }
}

// Drag out: the program copies the chosen files into its temporary folder; each file
// is then offered as a download that waits for that copy.
function dragStart(e) {
  const tr = rowOf(e.target);
  if (!tr || state.editing) { e.preventDefault(); return; }
  if (!state.selected.has(Number(tr.dataset.id))) clickRow(tr, {});
  const files = state.rows.filter((r) => state.selected.has(r.id) && !r.folder);
  const xhr = new XMLHttpRequest();
  xhr.open('POST', '/file-pane/action', false);
  xhr.setRequestHeader('Content-Type', 'application/json');
  let drag = 0;
  try {
    xhr.send(JSON.stringify({ action: 'getfiles', selected: selectedIds(), version: state.model.version }));
    drag = JSON.parse(xhr.responseText).drag || 0;
  } catch (err) { drag = 0; }
  if (!drag || !files.length) { e.preventDefault(); return; }
  state.draggingOut = true;
  const base = location.origin + '/file-pane/pull/' + drag + '/';
  const urls = files.map((f) => (f.mime || 'application/octet-stream') + ':' + f.name.replace(/[:\/\\]/g, '_') + ':' +
    base + encodeURIComponent(f.name));
  e.dataTransfer.effectAllowed = 'copy';
  e.dataTransfer.setData('DownloadURL', urls[0]);
  e.dataTransfer.setData('text/uri-list', files.map((f) => base + encodeURIComponent(f.name)).join('\r\n'));
}

function dragEnd() { state.draggingOut = false; }

function dragOver(e) {
  if (state.draggingOut || !e.dataTransfer || !Array.from(e.dataTransfer.types).includes('Files')) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
}

async function readEntries(dirEntry) {
  const reader = dirEntry.createReader();
  const all = [];
  for (;;) {
    const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
    if (!batch.length) return all;
    all.push(...batch);
  }
}

async function upload(batch, path, blob, dir) {
  const q = '/file-pane/upload?path=' + encodeURIComponent(path) + (batch ? '&batch=' + batch : '') + (dir ? '&dir=1' : '');
  const res = await fetch(q, { method: 'POST', body: dir ? '' : blob, headers: { 'Content-Type': 'application/octet-stream' } });
  const answer = res.ok ? await res.json() : {};
  if (!answer.ok) throw new Error('upload');
  return answer.batch;
}

async function uploadEntry(batch, entry, path) {
  if (entry.isDirectory) {
    batch = await upload(batch, path, null, true);
    for (const child of await readEntries(entry)) batch = await uploadEntry(batch, child, path + '/' + child.name);
    return batch;
  }
  const file = await new Promise((ok, fail) => entry.file(ok, fail));
  return upload(batch, path, file, false);
}

async function drop(e) {
  if (state.draggingOut || !e.dataTransfer) return;
  e.preventDefault();
  const entries = [];
  const files = [];
  for (const item of Array.from(e.dataTransfer.items || [])) {
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry) entries.push(entry); else if (item.getAsFile()) files.push(item.getAsFile());
  }
  if (!entries.length && !files.length) for (const f of Array.from(e.dataTransfer.files || [])) files.push(f);
  let batch = 0;
  const names = [];
  try {
    for (const entry of entries) { batch = await uploadEntry(batch, entry, entry.name); names.push(entry.name); }
    for (const file of files) { batch = await upload(batch, file.name, file, false); names.push(file.name); }
  } catch (err) { /* the drop goes ahead with what arrived */ }
  if (batch) await action({ action: 'drop', batch, names });
}

function header() {
  const table = el('table', 'fp-table');
  const colgroup = el('colgroup');
  for (const col of COLUMNS) { const c = el('col'); c.style.width = col.width + 'px'; colgroup.appendChild(c); }
  table.appendChild(colgroup);
  const thead = el('thead');
  const tr = el('tr');
  for (const col of COLUMNS) {
    const th = el('th', 'fp-head', col.title);
    th.style.textAlign = col.align;
    th.addEventListener('click', () => {
      state.sort = state.sort && state.sort.key === col.key ? { key: col.key, dir: -state.sort.dir } : { key: col.key, dir: 1 };
      render();
    });
    tr.appendChild(th);
  }
  thead.appendChild(tr);
  table.appendChild(thead);
  state.body = el('tbody');
  table.appendChild(state.body);
  return table;
}

// A new listing keeps the selection of the same folder by name: a row's id names an entry
// only within the listing it came from.
export function update(model) {
  if (!model || !Array.isArray(model.items)) return;
  const rowKey = (r) => (r.folder ? 'd:' : 'f:') + r.name;
  const keep = model.folder === state.model.folder
    ? new Set(state.rows.filter((r) => state.selected.has(r.id)).map(rowKey)) : new Set();
  state.model = model;
  if (state.root) state.root.dataset.version = String(model.version);
  state.editing = null;
  state.selected = new Set(model.items.filter((i) => keep.has(rowKey(i))).map((i) => i.id));
  render();
}

export function mount(root) {
  if (state.root) return;
  state.root = root;
  root.classList.add('fp-pane');
  root.tabIndex = 0;
  root.appendChild(header());
  root.addEventListener('click', (e) => {
    const tr = rowOf(e.target);
    if (tr) clickRow(tr, e);
    else if (e.target === root || e.target.closest('tbody') === null) { state.selected.clear(); syncSelection(); }
  });
  root.addEventListener('dblclick', (e) => {
    const tr = rowOf(e.target);
    if (!tr || state.editing) return;
    if (!state.selected.has(Number(tr.dataset.id))) clickRow(tr, {});
    command('open');
  });
  root.addEventListener('contextmenu', contextMenu);
  root.addEventListener('keydown', keyDown);
  root.addEventListener('dragstart', dragStart);
  root.addEventListener('dragend', dragEnd);
  root.addEventListener('dragover', dragOver);
  root.addEventListener('drop', drop);
  document.addEventListener('mousedown', (e) => { if (state.menu && !state.menu.contains(e.target)) closeMenu(); });
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') closeMenu(); });
}
