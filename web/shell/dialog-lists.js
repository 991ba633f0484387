// The dialogs' list controls: the report (a table of rows, some of them headings) and the
// tree (items under their parents, opened and closed in the browser).
import { el, picture } from './dom.js';
import { dialogEvent } from './transport.js';

export function createReport(c, d) {
  const wrap = el('div', 'report-wrap');
  wrap.tabIndex = 0;
  wrap.addEventListener('keydown', (ev) => { if (ev.key === 'Delete') { ev.preventDefault(); dialogEvent(d, c.id, 'delete', ''); } });
  return wrap;
}

// A click's selection: the row, or with Ctrl / Shift the rows of a multi-selection as "a,b,c".
function clickedSelection(c, i, ev, chosen, headers) {
  if (c.multi && (ev.ctrlKey || ev.metaKey)) {
    const next = new Set(chosen);
    if (next.has(i)) next.delete(i); else next.add(i);
    return [...next].sort((a, b) => a - b).join(',');
  }
  if (c.multi && ev.shiftKey && c.selected >= 0) {
    const lo = Math.min(c.selected, i), hi = Math.max(c.selected, i);
    return Array.from({ length: hi - lo + 1 }, (_, k) => lo + k).filter((r) => !headers.has(r)).join(',');
  }
  return i;
}

function reportRow(d, c, row, i, chosen, headers) {
  const tr = el('tr', chosen.has(i) ? 'sel' : '');
  tr.dataset.row = i;
  const image = (c.images || [])[i];
  row.forEach((cell, k) => {
    const td = el('td');
    if (k === 0 && image) td.append(picture(image));
    td.append(cell);
    tr.append(td);
  });
  const columns = (c.columns || []).length;
  if (headers.has(i)) {
    tr.classList.add('heading');
    if (row.length < columns && tr.lastChild) tr.lastChild.colSpan = columns - row.length + 1;
  } else {
    tr.addEventListener('click', (ev) => dialogEvent(d, c.id, 'select', clickedSelection(c, i, ev, chosen, headers)));
    tr.addEventListener('dblclick', () => dialogEvent(d, c.id, 'dblclick', i));
  }
  return tr;
}

export function updateReport(d, c, wrap) {
  const table = el('table', 'report');
  const head = el('tr');
  for (const col of c.columns || []) head.append(el('th', '', col));
  table.append(head);
  const headers = new Set(c.headers || []);
  const chosen = new Set(c.multi ? (c.selection || []) : [c.selected]);
  (c.rows || []).forEach((row, i) => table.append(reportRow(d, c, row, i, chosen, headers)));
  wrap.replaceChildren(table);
}

export function createTree() {
  const wrap = el('div', 'tree-wrap');
  wrap.tabIndex = 0;
  return wrap;
}

function toggleItem(d, wrap, id) {
  const open = wrap._open;
  if (open.has(id)) open.delete(id); else open.add(id);
  updateTree(d, wrap._last, wrap);
}

function treeItem(d, c, wrap, it, depth, hasChildren) {
  const open = wrap._open;
  const li = el('li');
  li.dataset.item = it.id;
  li.style.paddingLeft = `${depth * 16}px`;
  const toggle = el('span', 'toggle', hasChildren ? (open.has(it.id) ? '−' : '+') : ' ');
  toggle.addEventListener('click', (ev) => { ev.stopPropagation(); toggleItem(d, wrap, it.id); });
  li.append(toggle);
  if (it.image) li.append(picture(it.image));
  const label = el('span', 'label', it.text);
  if (it.id === c.selected) label.classList.add('sel');
  li.append(label);
  li.addEventListener('click', (ev) => { ev.stopPropagation(); dialogEvent(d, c.id, 'select', it.id); });
  li.addEventListener('dblclick', (ev) => {
    ev.stopPropagation();
    if (hasChildren) toggleItem(d, wrap, it.id);
    dialogEvent(d, c.id, 'dblclick', it.id);
  });
  return li;
}

// Expanded items are the browser's own once drawn; the program's flag opens an item.
export function updateTree(d, c, wrap) {
  const open = wrap._open || (wrap._open = new Set());
  const items = c.items || [];
  for (const it of items) if (it.expanded) open.add(it.id);
  const children = new Map();
  for (const it of items) { if (!children.has(it.parent)) children.set(it.parent, []); children.get(it.parent).push(it); }
  const list = el('ul', 'tree');
  const add = (parent, depth) => {
    for (const it of children.get(parent) || []) {
      const has = children.has(it.id);
      list.append(treeItem(d, c, wrap, it, depth, has));
      if (has && open.has(it.id)) add(it.id, depth + 1);
    }
  };
  add(0, 0);
  wrap._last = c;
  wrap.replaceChildren(list);
}
