// The program's file dialog and folder picker over the local file system (/fs/list): a
// folder's entries, a location box, a name box and the type filter.
import { el } from './dom.js';
import { answer, getJson } from './transport.js';
import { modals, windowEl } from './modal-window.js';
import { localConfirm, localMessage } from './message-box.js';

function matches(name, patterns) {
  return patterns.some((p) => {
    if (p === '*.*' || p === '*') return true;
    const re = new RegExp('^' + p.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.') + '$', 'i');
    return re.test(name);
  });
}

const joinPath = (folder, name) => (folder.endsWith('/') ? folder : folder + '/') + name;
const listing = (path) => getJson('/fs/list?path=' + encodeURIComponent(path || ''));

function textInput(cls, value = '') {
  const input = el('input', cls);
  input.type = 'text';
  input.value = value;
  return input;
}

function row(...children) {
  const r = el('div', 'row');
  r.append(...children);
  return r;
}

class FileDialog {
  constructor(m, folderOnly) {
    this.m = m;
    this.folderOnly = folderOnly;
    this.filters = m.filter || [];  // [{description, patterns}]; the folder picker has none
    this.current = null;
    this.selected = new Set();
    this.newest = 0;
    const title = m.title || (folderOnly ? '浏览文件夹' : (m.open ? '打开' : '另存为'));
    const { overlay, w, body } = windowEl('filedialog', title, m.id);
    w.dataset.kind = folderOnly ? 'folder' : 'filedialog';
    this.overlay = overlay;
    this.build(body);
    this.wire();
  }

  build(body) {
    const { m, folderOnly } = this;
    this.up = el('button', 'up', '上一级');
    this.pathInput = textInput('path');
    this.list = el('div', 'list');
    this.nameInput = textInput('name', m.name || '');
    this.filterSelect = el('select', 'filter');
    for (const f of this.filters) { const o = el('option'); o.text = f.description; this.filterSelect.append(o); }
    const pathRow = row('位置:', this.pathInput, this.up);
    if (!folderOnly) body.append(pathRow, this.list, row('文件名:', this.nameInput), row('文件类型:', this.filterSelect));
    else body.append(pathRow, this.list);
    this.ok = el('button', 'ok', folderOnly ? '确定' : (m.open ? '打开(O)' : '保存(S)'));
    this.cancel = el('button', 'cancel', '取消');
    const buttons = el('div', 'buttons');
    buttons.append(this.ok, this.cancel);
    body.append(buttons);
  }

  wire() {
    const { m } = this;
    this.ok.addEventListener('click', () => this.finish());
    this.cancel.addEventListener('click', () => answer(m.id, null));
    this.up.addEventListener('click', () => { if (this.current && this.current.parent) this.load(this.current.parent); });
    this.pathInput.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') this.enter(this.pathInput.value.trim()); });
    this.nameInput.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') this.finish(); });
    this.filterSelect.addEventListener('change', () => this.current && this.load(this.current.path));
  }

  // Shows the folder; false when it cannot be listed. Only the newest request is shown, so a
  // slow first listing cannot replace a folder the user has typed since.
  async load(path) {
    const request = ++this.newest;
    const res = await listing(path);
    if (request !== this.newest) return false;
    if (!res || res.error) { if (this.current === null && path) return this.load(''); return false; }
    this.show(res);
    return true;
  }

  // A location typed into the box, relative to the shown folder unless it starts with "/":
  // a folder is shown (true); a file, or a name in a folder that exists, is chosen as if its
  // name had been typed in that folder (not in the folder picker).
  async enter(typed) {
    const { current } = this;
    const target = typed && !typed.startsWith('/') && current ? joinPath(current.path, typed) : typed;
    const request = ++this.newest;
    const res = await listing(target);
    if (request !== this.newest || !res) return false;
    if (!res.error) { this.show(res); return true; }
    if (this.folderOnly || !res.name || !(await this.load(res.folder))) return false;
    this.nameInput.value = res.name;
    await this.choose([res.name], res.file ? [res.name] : []);
    return false;
  }

  show(res) {
    this.current = res;
    this.pathInput.value = res.path;
    this.selected = new Set();
    this.list.replaceChildren();
    for (const d of res.dirs) this.list.append(this.folderEntry(res, d));
    if (this.folderOnly) return;
    const patterns = this.filters[Math.max(0, this.filterSelect.selectedIndex)].patterns;
    for (const f of res.files) if (matches(f.name, patterns)) this.list.append(this.fileEntry(f.name));
  }

  clearMarks() {
    this.list.querySelectorAll('.sel').forEach((x) => x.classList.remove('sel'));
  }

  folderEntry(res, d) {
    const e = el('div', 'entry dir', d);
    e.dataset.name = d;
    e.addEventListener('click', () => {
      this.clearMarks();
      e.classList.add('sel');
      if (this.folderOnly) this.selected = new Set([d]);
    });
    e.addEventListener('dblclick', () => this.load(joinPath(res.path, d)));
    return e;
  }

  fileEntry(name) {
    const e = el('div', 'entry file', name);
    e.dataset.name = name;
    e.addEventListener('click', (ev) => {
      const selected = this.selected;
      if (!(this.m.multi && (ev.ctrlKey || ev.shiftKey))) { selected.clear(); this.clearMarks(); }
      if (selected.has(name)) { selected.delete(name); e.classList.remove('sel'); } else { selected.add(name); e.classList.add('sel'); }
      this.nameInput.value = [...selected].map((n) => (selected.size > 1 ? `"${n}"` : n)).join(' ');
    });
    e.addEventListener('dblclick', () => { this.selected = new Set([name]); this.nameInput.value = name; this.finish(); });
    return e;
  }

  namesTyped() {
    const text = this.nameInput.value.trim();
    if (!text) return [];
    const quoted = [...text.matchAll(/"([^"]+)"/g)].map((x) => x[1]);
    return quoted.length ? quoted : [text];
  }

  async finish() {
    if (!this.current) return;
    // A location typed but not yet shown is where the answer goes.
    const typed = this.pathInput.value.trim();
    if (typed && typed !== this.current.path && !(await this.enter(typed))) return;
    const { current, selected } = this;
    if (this.folderOnly) {
      answer(this.m.id, selected.size ? joinPath(current.path, [...selected][0]) : current.path);
      return;
    }
    const names = this.namesTyped();
    if (!names.length) return;
    if (names.length === 1 && (current.dirs.includes(names[0]) || names[0].startsWith('/'))) {
      const target = names[0].startsWith('/') ? names[0] : joinPath(current.path, names[0]);
      const res = await listing(target);
      if (res && !res.error) { this.nameInput.value = ''; this.load(target); return; }
    }
    await this.choose(names);
  }

  // Answers with the names (in the shown folder, or absolute) once an open dialog has found
  // them and a save dialog may write. `present`: files there the listing does not show.
  async choose(names, present = []) {
    const { m, current } = this;
    if (!m.multi) names = names.slice(0, 1);
    const existing = new Set([...current.files.map((f) => f.name), ...present]);
    if (!m.open && m.defext && names.length === 1 && !/\.[^./]+$/.test(names[0])) names[0] += '.' + m.defext;
    const paths = names.map((n) => (n.startsWith('/') ? n : joinPath(current.path, n)));
    if (m.mustExist) {
      const missing = names.find((n) => !n.startsWith('/') && !existing.has(n));
      if (missing) { localMessage(`${missing}\n找不到文件。\n请检查文件名是否正确，然后重试。`); return; }
    } else if (m.confirmOverwrite && names.length === 1 && existing.has(names[0])) {
      if (!(await localConfirm(`${paths[0]} 已存在。\n要替换它吗?`))) return;
    }
    answer(m.id, paths);
  }
}

export function showFileDialog(m, folderOnly) {
  const dialog = new FileDialog(m, folderOnly);
  modals.append(dialog.overlay);
  dialog.load(folderOnly ? m.start : m.folder);
  return dialog.overlay;
}
