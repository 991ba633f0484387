// The shell page: draws the main window (menus, toolbar, the view, status bar) and the
// program's modal windows, and reports what the user does. All state lives in phonaria.
'use strict';
(() => {
  const $ = (sel, root = document) => root.querySelector(sel);
  // The numbers shared with the program, by name, and the toolbar (from /frame.js).
  const FRAME = window.PHONARIA_FRAME;
  const CMD = FRAME.commands;
  const PANE = FRAME.panes;
  const TRAY = FRAME.trayIcons;
  let view = $('#view');  // replaced by a fresh frame for every new document
  const modals = $('#modals');
  const state = { page: -1, busy: false, scrollbars: true, inTray: false };
  let loadedVersion = -1;  // the view's document has loaded (its pictures included)
  let shownVersion = -1;   // the document written into the view or being loaded there
  let wantedVersion = 0;   // the latest document announced
  let fetching = false;
  const pendingScripts = [];
  let pointer = { x: 80, y: 80 };
  let hoverLabel = null;
  let lastCopied = null;
  let lastNews = null;

  async function post(path, body) {
    try {
      const res = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body || {}) });
      return res.ok ? await res.json() : null;
    } catch (e) {
      return null;
    }
  }
  const command = (id) => post('/command', { id });

  // ---- accelerators and menus --------------------------------------------------------
  const MENUS = {
    file: [{ id: CMD.print, text: '打印(&P)...', accel: 'Ctrl+P' }, { sep: true }, { id: CMD.exit, text: '退出(&X)' }],
    edit: [{ id: CMD.copy, text: '复制(&C)', accel: 'Ctrl+C' }, { sep: true }, { id: CMD.selectAll, text: '全选(&A)', accel: 'Ctrl+A' }],
    view: [{ id: CMD.toolbar, text: '工具栏(&T)', check: () => !$('#toolbar').classList.contains('hidden') },
      { id: CMD.statusBar, text: '状态栏(&S)', check: () => !$('#statusbar').classList.contains('hidden') },
      { sep: true }, { id: CMD.refresh, text: '刷新(&R)', accel: 'F5' }],
    help: [{ id: CMD.help, text: '帮助(&H)' }],
  };

  function viewDoc() {
    try { return view.contentDocument; } catch (e) { return null; }
  }

  // Commands the browser carries out itself: copy, select all, refresh, print.
  function browserAction(action) {
    const doc = viewDoc();
    if (action === 'copy') {
      // Plain text only. The copy runs in the shell's own document, which holds the
      // user's activation from the menu click.
      const text = doc && doc.getSelection ? doc.getSelection().toString() : '';
      lastCopied = text;
      const area = document.createElement('textarea');
      area.value = text;
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.append(area);
      area.select();
      try { document.execCommand('copy'); } catch (e) { /* clipboard refused */ }
      area.remove();
    } else if (action === 'selectall') {
      if (doc) doc.execCommand('selectAll');
    } else if (action === 'refresh') {
      reloadView();
    } else if (action === 'print') {
      try { view.contentWindow.print(); } catch (e) { /* nothing to print */ }
    }
  }

  function runCommand(id) {
    switch (id) {
      case CMD.copy: browserAction('copy'); return;
      case CMD.selectAll: browserAction('selectall'); return;
      case CMD.refresh: browserAction('refresh'); return;
      case CMD.print: browserAction('print'); return;
      case CMD.toolbar: $('#toolbar').classList.toggle('hidden'); return;
      case CMD.statusBar: $('#statusbar').classList.toggle('hidden'); return;
      default: command(id);
    }
  }

  function accelerator(e) {
    const key = e.key;
    let id = 0;
    if (key === 'F5') id = CMD.refresh;
    else if (e.ctrlKey && !e.shiftKey && !e.altKey && (key === 'a' || key === 'A')) id = CMD.selectAll;
    else if (e.ctrlKey && !e.shiftKey && !e.altKey && (key === 'c' || key === 'C')) id = CMD.copy;
    else if (e.ctrlKey && key === 'Insert') id = CMD.copy;
    else if (e.ctrlKey && !e.altKey && (key === 'p' || key === 'P')) id = CMD.print;
    if (!id) return;
    if (modals.children.length) return;  // modal windows keep their own keys
    const target = e.target;
    const editing = target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable);
    if (editing && (id === CMD.selectAll || id === CMD.copy)) return;  // copy and select inside the field
    e.preventDefault();
    runCommand(id);
  }
  document.addEventListener('keydown', accelerator, true);

  let openMenu = null;
  function closeMenubar() {
    if (openMenu) { openMenu.el.remove(); openMenu.button.classList.remove('open'); openMenu = null; }
  }
  function mnemonic(text) {
    const span = document.createElement('span');
    const m = /^(.*?)&(.)(.*)$/.exec(text);
    if (!m) { span.textContent = text; return span; }
    span.append(m[1]);
    const u = document.createElement('u');
    u.textContent = m[2];
    span.append(u, m[3]);
    return span;
  }
  function buildMenu(items, onChoose) {
    const el = document.createElement('div');
    el.className = 'popupmenu';
    for (const item of items) {
      if (item.sep || item.separator) {
        const s = document.createElement('div');
        s.className = 'sep';
        el.append(s);
        continue;
      }
      const row = document.createElement('div');
      row.className = 'item';
      row.dataset.id = item.id || '';
      row.dataset.text = (item.text || '').replace(/&/g, '');
      row.append(mnemonic(item.text || ''));
      if (item.accel) {
        const a = document.createElement('span');
        a.className = 'accel';
        a.textContent = item.accel;
        row.append(a);
      }
      const checked = typeof item.check === 'function' ? item.check() : item.checked;
      if (checked) row.classList.add('checked');
      if (item.grayed) row.classList.add('grayed');
      if (item.submenu) {
        row.classList.add('sub');
        let sub = null;
        row.addEventListener('mouseenter', () => {
          if (sub) return;
          sub = buildMenu(item.submenu, onChoose);
          document.body.append(sub);
          const r = row.getBoundingClientRect();
          sub.style.left = `${r.right - 2}px`;
          sub.style.top = `${r.top - 3}px`;
          row._sub = sub;
        });
        el.addEventListener('mouseover', (ev) => {
          if (sub && !row.contains(ev.target) && !sub.contains(ev.target)) { sub.remove(); sub = null; }
        });
      } else if (!item.grayed) {
        row.addEventListener('click', (ev) => { ev.stopPropagation(); onChoose(item.id); });
      }
      el.append(row);
    }
    el.addEventListener('mousedown', (ev) => ev.stopPropagation());
    return el;
  }
  function removeFloatingMenus() {
    document.querySelectorAll('body > .popupmenu').forEach((m) => m.remove());
  }

  document.querySelectorAll('#menubar .menu').forEach((button) => {
    button.addEventListener('mousedown', (ev) => {
      ev.stopPropagation();
      const wasOpen = openMenu && openMenu.button === button;
      closeMenubar();
      removeFloatingMenus();
      if (wasOpen) return;
      const el = buildMenu(MENUS[button.dataset.menu], (id) => { closeMenubar(); removeFloatingMenus(); runCommand(id); });
      const r = button.getBoundingClientRect();
      el.style.left = `${r.left}px`;
      el.style.top = `${r.bottom}px`;
      document.body.append(el);
      button.classList.add('open');
      openMenu = { el, button };
    });
  });
  document.addEventListener('mousedown', () => { closeMenubar(); });

  // ---- toolbar and status bar --------------------------------------------------------
  // The pages' buttons come from the program's page table, before the separator.
  const separator = $('#toolbar .tb-sep');
  for (const entry of FRAME.toolbar) {
    const button = document.createElement('button');
    button.className = 'tb';
    button.dataset.cmd = String(entry.id);
    button.dataset.prompt = entry.prompt;
    button.title = entry.prompt;
    const picture = document.createElement('img');
    picture.src = entry.icon;
    picture.alt = '';
    const caption = document.createElement('span');
    caption.textContent = entry.text;
    button.append(picture, caption);
    $('#toolbar').insertBefore(button, separator);
  }
  $('#disconnect').dataset.cmd = String(CMD.disconnect);
  document.querySelectorAll('#toolbar .tb').forEach((button) => {
    button.addEventListener('click', () => { if (!button.disabled) command(Number(button.dataset.cmd)); });
    button.addEventListener('mouseenter', () => { hoverLabel = button.dataset.prompt; showMessage(); });
    button.addEventListener('mouseleave', () => { hoverLabel = null; showMessage(); });
  });
  $('#tray').addEventListener('click', (ev) => {
    pointer = { x: ev.clientX, y: ev.clientY };
    if (window.Notification && Notification.permission === 'default') Notification.requestPermission().catch(() => {});
    post('/traymenu');
  });

  function showMessage() {
    $('#pane-message').textContent = state.busy ? '工作中...' : (hoverLabel !== null ? hoverLabel : (state.message || '就绪'));
  }

  function applyState(s) {
    Object.assign(state, s);
    document.querySelectorAll('#toolbar .tb').forEach((b) => {
      const id = Number(b.dataset.cmd);
      if (id === CMD.disconnect) {
        b.disabled = !s.disconnectEnabled;
      } else {
        b.disabled = s.busy;
        b.classList.toggle('pressed', id === CMD.pageFirst + s.page);
        b.setAttribute('aria-pressed', String(id === CMD.pageFirst + s.page));
      }
    });
    showMessage();
    $(`#pane-${PANE.work}`).textContent = s.status || '';
    $(`#pane-${PANE.phone}`).textContent = s.phone || '';
    $(`#pane-${PANE.port}`).textContent = s.port || '';
    $(`#pane-${PANE.speed}`).textContent = s.speed || '';
    $('#filepane').hidden = !s.filePane;
    $('#splitter').hidden = !s.filePane;
    applyScrollbars();
    const icon = s.inTray ? (s.trayIcon ? `/res/icons/${s.trayIcon}.svg` : '/res/icons/blank.svg') : `/res/icons/${TRAY.program}.svg`;
    if ($('#favicon').getAttribute('href') !== icon) $('#favicon').setAttribute('href', icon);
    $('#tray-icon').src = `/res/icons/${s.checkTimer || s.autoCheck ? TRAY.checking : TRAY.idle}.svg`;
    document.title = s.inTray ? s.tooltip : 'Phonaria';
    // News found from the tray also raises a desktop notification, when allowed.
    if (s.inTray && s.news > 0 && s.news !== lastNews) {
      try {
        if (window.Notification && Notification.permission === 'granted') new Notification('Phonaria', { body: s.tooltip });
      } catch (e) { /* notifications unavailable */ }
    }
    lastNews = s.inTray ? s.news : 0;
    document.body.dataset.busy = String(!!s.busy);
    document.body.dataset.inTray = String(!!s.inTray);
    document.body.dataset.trayIcon = String(s.trayIcon || 0);
  }

  function applyScrollbars() {
    const doc = viewDoc();
    if (doc && doc.documentElement) doc.documentElement.style.overflow = state.scrollbars === false ? 'hidden' : '';
  }

  // ---- the view -----------------------------------------------------------------------
  // A new document is fetched and written into a fresh frame in one go. Loading it into
  // the frame by address costs a browser navigation, about as long as the rest of a page
  // switch, and the shell could only take over the page's links once it had loaded,
  // pictures included. The fresh frame gives the page's scripts a clean window: no timers
  // or globals are left over from the page before.
  const gbk = new TextDecoder('gb18030');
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
  let spare = null;
  function prepareSpare() {
    if (spare) return;
    spare = view.cloneNode(false);
    spare.removeAttribute('id');
    spare.hidden = true;
    view.after(spare);
  }

  function showDocument(html, version) {
    const old = view;
    const focused = document.activeElement === old;
    const fresh = spare || old.cloneNode(false);
    spare = null;
    old.hidden = true;
    old.removeAttribute('id');
    fresh.id = 'view';
    fresh.hidden = false;
    if (!fresh.isConnected) old.after(fresh);
    view = fresh;
    shownVersion = version;
    const doc = fresh.contentDocument;
    doc.open();
    // The document keeps the address it has when loaded by address: /doc?v=N.
    fresh.contentWindow.history.replaceState(null, '', `/doc?v=${version}`);
    hookView(doc);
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

  function toAddress(raw) {
    const text = (raw || '').trim();
    if (/^about:/i.test(text)) return text;
    if (text.startsWith('/')) return 'about:blank' + text;
    if (/^[a-z][a-z0-9+.-]*:/i.test(text)) return text;
    return 'about:blank/' + text;
  }

  function scrollTop() {
    const doc = viewDoc();
    if (!doc) return 0;
    const el = doc.scrollingElement || doc.documentElement;
    return Math.round(el ? el.scrollTop : 0);
  }

  async function navigate(address, postData) {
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

  function linkOf(target) {
    return target && target.closest ? target.closest('a[href], area[href]') : null;
  }

  function hookView(doc) {
    if (!doc || doc.__phonariaHooked) return;
    doc.__phonariaHooked = true;
    doc.addEventListener('click', (ev) => {
      const a = linkOf(ev.target);
      if (!a || ev.button !== 0) return;
      const raw = a.getAttribute('href');
      if (/^\s*javascript:/i.test(raw) || raw.startsWith('#')) return;
      if (/^\s*https?:\/\//i.test(raw)) {
        // Outside pages never open inside the view; target=_blank ones open a new tab.
        ev.preventDefault();
        if ((a.getAttribute('target') || '').toLowerCase() === '_blank') window.open(raw, '_blank', 'noopener');
        return;
      }
      if (/^\s*mailto:/i.test(raw) || raw.startsWith('/local/') || raw.startsWith('/card-folder/')) {
        // Mail addresses are the browser's (its mail handler, in a new window); local files
        // and the contact folder's listing open in a new tab. None is a command of the program.
        ev.preventDefault();
        window.open(raw.trim(), '_blank', 'noopener');
        return;
      }
      ev.preventDefault();
      navigate(toAddress(raw));
    }, true);
    doc.addEventListener('submit', (ev) => {
      const form = ev.target;
      ev.preventDefault();
      const data = new URLSearchParams(new FormData(form, ev.submitter || undefined)).toString();
      const address = toAddress(form.getAttribute('action') || '');
      if ((form.getAttribute('method') || 'get').toLowerCase() === 'post') navigate(address, data);
      else navigate(address + (data ? (address.includes('?') ? '&' : '?') + data : ''));
    }, true);
    doc.addEventListener('mouseover', async (ev) => {
      const a = linkOf(ev.target);
      if (!a) return;
      const raw = a.getAttribute('href');
      const address = /^\s*https?:\/\//i.test(raw) ? raw : toAddress(raw);
      hoverLabel = '';
      const res = await fetch('/label?a=' + encodeURIComponent(address)).then((r) => r.json()).catch(() => null);
      if (res && linkOf(ev.target) === a && hoverLabel !== null) { hoverLabel = res.text; showMessage(); }
    });
    doc.addEventListener('mouseout', (ev) => {
      if (linkOf(ev.target) && !linkOf(ev.relatedTarget)) { hoverLabel = null; showMessage(); }
    });
    doc.addEventListener('contextmenu', (ev) => {
      ev.preventDefault();
      const r = view.getBoundingClientRect();
      pointer = { x: r.left + ev.clientX, y: r.top + ev.clientY };
      post('/contextmenu');
    });
    doc.addEventListener('mousedown', (ev) => {
      const r = view.getBoundingClientRect();
      pointer = { x: r.left + ev.clientX, y: r.top + ev.clientY };
      closeMenubar();
      removeFloatingMenus();
    });
    // Copy puts plain text only on the clipboard.
    doc.addEventListener('copy', (ev) => {
      const text = doc.getSelection ? doc.getSelection().toString() : '';
      lastCopied = text;
      ev.clipboardData.setData('text/plain', text);
      ev.preventDefault();
    });
    doc.addEventListener('keydown', accelerator, true);
    doc.addEventListener('dragover', (ev) => ev.preventDefault());
    doc.addEventListener('drop', (ev) => ev.preventDefault());
  }

  function viewLoaded(ev) {
    if (ev.target !== view) return;
    let version = -1;
    try {
      const m = /[?&]v=(\d+)/.exec(view.contentWindow.location.search);
      if (m && view.contentWindow.location.pathname === '/doc') version = Number(m[1]);
    } catch (e) { /* foreign page */ }
    loadedVersion = version;
    hookView(viewDoc());
    applyScrollbars();
    runPendingScripts();
    if (wantedVersion > shownVersion && version >= 0) showWanted();
  }
  view.addEventListener('load', viewLoaded);

  function runPendingScripts() {
    while (pendingScripts.length && pendingScripts[0].version <= loadedVersion) {
      const call = pendingScripts.shift();
      callScript(call);
    }
  }
  function callScript(call) {
    try {
      const fn = view.contentWindow[call.name];
      if (typeof fn === 'function') fn.apply(view.contentWindow, call.args);
    } catch (e) { /* failures are ignored */ }
  }

  // ---- modal windows ------------------------------------------------------------------
  const openModals = new Map();
  // The program's own pictures: a desktop without an emoji font shows emoji as empty boxes.
  const ICONS = { information: '/res/icons/information.png', question: '/res/icons/question.png', warning: '/res/icons/warning.png' };
  const BUTTONS = {
    ok: [[1, '确定']],
    okcancel: [[1, '确定'], [2, '取消']],
    yesno: [[6, '是(Y)'], [7, '否(N)']],
    abortretryignore: [[3, '中止(A)'], [4, '重试(R)'], [5, '忽略(I)']],
  };
  const answer = (id, value) => post('/answer', { id, value });

  function windowEl(cls, caption, id) {
    const overlay = document.createElement('div');
    overlay.className = 'overlay';
    const w = document.createElement('div');
    w.className = `window ${cls}`;
    w.dataset.modalId = id;
    w.setAttribute('role', 'dialog');
    const c = document.createElement('div');
    c.className = 'caption';
    c.textContent = caption;
    const body = document.createElement('div');
    body.className = 'body';
    w.append(c, body);
    overlay.append(w);
    return { overlay, w, body, caption: c };
  }

  function showMsgbox(m) {
    const { overlay, w, body } = windowEl('msgbox', m.caption || 'Phonaria', m.id);
    w.dataset.kind = 'msgbox';
    const content = document.createElement('div');
    content.className = 'content';
    const icon = document.createElement('div');
    icon.className = 'icon';
    if (Object.hasOwn(ICONS, m.icon)) {
      const picture = document.createElement('img');
      picture.src = ICONS[m.icon];
      picture.alt = '';
      icon.append(picture);
    }
    icon.dataset.icon = m.icon;
    const text = document.createElement('div');
    text.className = 'text';
    text.textContent = String(m.text).replace(/\r\n|\r/g, '\n');
    content.append(icon, text);
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    for (const [value, label] of BUTTONS[m.buttons] || BUTTONS.ok) {
      const b = document.createElement('button');
      b.textContent = label;
      b.dataset.answer = value;
      b.addEventListener('click', () => answer(m.id, value));
      buttons.append(b);
    }
    body.append(content, buttons);
    w.addEventListener('keydown', (ev) => {
      if (ev.key === 'Escape' && (m.buttons === 'ok' || m.buttons === 'okcancel')) answer(m.id, m.buttons === 'ok' ? 1 : 2);
    });
    modals.append(overlay);
    buttons.querySelector('button').focus();
    return overlay;
  }

  function showPopup(m) {
    const overlay = document.createElement('div');
    overlay.className = 'overlay';
    overlay.style.background = 'transparent';
    const el = buildMenu(m.items, (id) => answer(m.id, id));
    el.dataset.modalId = m.id;
    el.dataset.kind = 'menu';
    overlay.append(el);
    overlay.addEventListener('mousedown', (ev) => { if (ev.target === overlay) answer(m.id, 0); });
    overlay.addEventListener('contextmenu', (ev) => ev.preventDefault());
    modals.append(overlay);
    const x = Math.min(pointer.x, window.innerWidth - el.offsetWidth - 4);
    const y = Math.min(pointer.y, window.innerHeight - el.offsetHeight - 4);
    el.style.left = `${Math.max(0, x)}px`;
    el.style.top = `${Math.max(0, y)}px`;
    const keys = (ev) => { if (ev.key === 'Escape') answer(m.id, 0); };
    document.addEventListener('keydown', keys);
    overlay._cleanup = () => document.removeEventListener('keydown', keys);
    return overlay;
  }

  // Remote dialogs: controls at dialog-unit rectangles; events go back to the program.
  const DU_X = 1.5, DU_Y = 1.625;
  function dialogEvent(dialog, control, type, value) {
    post('/dialog-event', { dialog, control, type, value: value === undefined ? '' : String(value) });
  }
  function renderControl(d, c, existing) {
    let el = existing;
    const create = !el;
    if (create) {
      switch (c.kind) {
        case 'edit': el = document.createElement('input'); el.type = c.password ? 'password' : 'text'; break;
        case 'multiedit': el = document.createElement('textarea'); break;
        case 'datetime':
          // A date travels as yyyy-mm-dd, which the browser's date input also uses; a time as H:mm.
          el = document.createElement('input');
          el.type = c.mode === 'date' ? 'date' : 'text';
          if (c.mode === 'time') { el.placeholder = 'H:mm'; el.pattern = '[0-9]{1,2}:[0-9]{2}'; }
          break;
        case 'group': {
          el = document.createElement('fieldset');
          el.append(document.createElement('legend'));
          break;
        }
        case 'check': case 'radio': {
          el = document.createElement('label');
          const box = document.createElement('input');
          box.type = c.kind === 'check' ? 'checkbox' : 'radio';
          const span = document.createElement('span');
          el.append(box, span);
          break;
        }
        case 'combo': case 'listbox': el = document.createElement('select'); if (c.kind === 'listbox') el.size = 4; break;
        case 'report': el = document.createElement('div'); el.className = 'report-wrap'; el.tabIndex = 0; break;
        case 'tree': el = document.createElement('div'); el.className = 'tree-wrap'; el.tabIndex = 0; break;
        case 'progress': el = document.createElement('progress'); break;
        case 'button': el = document.createElement('button'); break;
        case 'line': el = document.createElement('div'); break;
        default: el = document.createElement('div'); break;
      }
      el.classList.add('ctl', c.kind);
      el.dataset.ctl = c.id;
      el.style.left = `${c.x * DU_X}px`;
      el.style.top = `${c.y * DU_Y}px`;
      el.style.width = `${c.w * DU_X}px`;
      if (c.kind !== 'combo') el.style.height = `${c.h * DU_Y}px`;
      else el.style.height = `${Math.min(c.h, 12) * DU_Y + 4}px`;
      if (c.kind === 'edit' || c.kind === 'multiedit' || c.kind === 'datetime') {
        el.addEventListener('input', () => dialogEvent(d, c.id, 'change', el.value));
        el.addEventListener('focus', () => dialogEvent(d, c.id, 'focus', el.value));
      } else if (c.kind === 'check' || c.kind === 'radio') {
        el.querySelector('input').addEventListener('change', (ev) => dialogEvent(d, c.id, 'click', ev.target.checked ? 1 : 0));
      } else if (c.kind === 'combo' || c.kind === 'listbox') {
        el.addEventListener('change', () => dialogEvent(d, c.id, 'select', el.selectedIndex));
        el.addEventListener('dblclick', () => dialogEvent(d, c.id, 'dblclick', el.selectedIndex));
      } else if (c.kind === 'button') {
        el.addEventListener('click', () => dialogEvent(d, c.id, 'click', ''));
      } else if (c.kind === 'report') {
        el.addEventListener('keydown', (ev) => { if (ev.key === 'Delete') { ev.preventDefault(); dialogEvent(d, c.id, 'delete', ''); } });
      }
    }
    el.hidden = !c.visible;
    el.style.display = c.visible ? '' : 'none';
    switch (c.kind) {
      case 'edit': case 'multiedit': case 'datetime':
        if (el.value !== c.text && document.activeElement !== el) el.value = c.text;
        el.disabled = !c.enabled;
        break;
      case 'check': case 'radio': {
        const box = el.querySelector('input');
        box.checked = c.checked;
        box.disabled = !c.enabled;
        el.querySelector('span').replaceChildren(mnemonic(c.text));
        break;
      }
      case 'combo': case 'listbox': {
        const items = c.items || [];
        const same = el.options.length === items.length && items.every((t, i) => el.options[i].text === t);
        if (!same) el.replaceChildren(...items.map((t) => { const o = document.createElement('option'); o.text = t; return o; }));
        el.selectedIndex = c.selected;
        el.disabled = !c.enabled;
        break;
      }
      case 'report': {
        const table = document.createElement('table');
        table.className = 'report';
        const head = document.createElement('tr');
        for (const col of c.columns || []) { const th = document.createElement('th'); th.textContent = col; head.append(th); }
        table.append(head);
        const headers = new Set(c.headers || []);
        const chosen = new Set(c.multi ? (c.selection || []) : [c.selected]);
        (c.rows || []).forEach((row, i) => {
          const tr = document.createElement('tr');
          tr.dataset.row = i;
          if (chosen.has(i)) tr.className = 'sel';
          const image = (c.images || [])[i];
          row.forEach((cell, k) => {
            const td = document.createElement('td');
            if (k === 0 && image) { const img = document.createElement('img'); img.src = image; img.alt = ''; td.append(img); }
            td.append(cell);
            tr.append(td);
          });
          if (headers.has(i)) {
            tr.classList.add('heading');
            if (row.length < (c.columns || []).length && tr.lastChild) tr.lastChild.colSpan = (c.columns || []).length - row.length + 1;
          } else {
            tr.addEventListener('click', (ev) => {
              let value = i;
              if (c.multi && (ev.ctrlKey || ev.metaKey)) {
                const next = new Set(chosen);
                if (next.has(i)) next.delete(i); else next.add(i);
                value = [...next].sort((a, b) => a - b).join(',');
              } else if (c.multi && ev.shiftKey && c.selected >= 0) {
                const lo = Math.min(c.selected, i), hi = Math.max(c.selected, i);
                value = Array.from({ length: hi - lo + 1 }, (_, k) => lo + k).filter((r) => !headers.has(r)).join(',');
              }
              dialogEvent(d, c.id, 'select', value);
            });
            tr.addEventListener('dblclick', () => dialogEvent(d, c.id, 'dblclick', i));
          }
          table.append(tr);
        });
        el.replaceChildren(table);
        break;
      }
      case 'tree': {
        // Expanded items are the browser's own once drawn; the program's flag opens an item.
        const open = el._open || (el._open = new Set());
        const items = c.items || [];
        for (const it of items) if (it.expanded) open.add(it.id);
        const children = new Map();
        for (const it of items) { if (!children.has(it.parent)) children.set(it.parent, []); children.get(it.parent).push(it); }
        const list = document.createElement('ul');
        list.className = 'tree';
        const add = (parent, depth) => {
          for (const it of children.get(parent) || []) {
            const li = document.createElement('li');
            li.dataset.item = it.id;
            li.style.paddingLeft = `${depth * 16}px`;
            const has = children.has(it.id);
            const toggle = document.createElement('span');
            toggle.className = 'toggle';
            toggle.textContent = has ? (open.has(it.id) ? '−' : '+') : ' ';
            toggle.addEventListener('click', (ev) => {
              ev.stopPropagation();
              if (open.has(it.id)) open.delete(it.id); else open.add(it.id);
              renderControl(d, el._last, el);
            });
            li.append(toggle);
            if (it.image) { const img = document.createElement('img'); img.src = it.image; img.alt = ''; li.append(img); }
            const label = document.createElement('span');
            label.className = 'label';
            label.textContent = it.text;
            if (it.id === c.selected) label.classList.add('sel');
            li.append(label);
            li.addEventListener('click', (ev) => { ev.stopPropagation(); dialogEvent(d, c.id, 'select', it.id); });
            li.addEventListener('dblclick', (ev) => {
              ev.stopPropagation();
              if (has) { if (open.has(it.id)) open.delete(it.id); else open.add(it.id); renderControl(d, el._last, el); }
              dialogEvent(d, c.id, 'dblclick', it.id);
            });
            list.append(li);
            if (has && open.has(it.id)) add(it.id, depth + 1);
          }
        };
        add(0, 0);
        el._last = c;
        el.replaceChildren(list);
        break;
      }
      case 'progress':
        el.max = Math.max(1, c.max - c.min);
        el.value = Math.max(0, c.pos - c.min);
        el.dataset.pos = c.pos;
        break;
      case 'button':
        el.replaceChildren(mnemonic(c.text));
        el.disabled = !c.enabled;
        if (c.default) el.dataset.default = '1';
        break;
      case 'line':
        break;
      case 'group':
        el.querySelector('legend').replaceChildren(mnemonic(c.text));
        break;
      default:
        el.replaceChildren(mnemonic(c.text));
        break;
    }
    return el;
  }
  function showDialog(m, existing) {
    let parts = existing;
    if (!parts) {
      const { overlay, w, body, caption } = windowEl('dialog', m.caption, m.id);
      w.dataset.kind = 'dialog';
      body.style.width = `${m.w * DU_X}px`;
      body.style.height = `${m.h * DU_Y}px`;
      w.addEventListener('keydown', (ev) => {
        if (ev.key === 'Enter' && ev.target.tagName !== 'TEXTAREA' && ev.target.tagName !== 'BUTTON') {
          const def = w.querySelector('button[data-default="1"]');
          if (def && !def.disabled) { ev.preventDefault(); def.click(); }
        } else if (ev.key === 'Escape') {
          const cancel = w.querySelector('button[data-ctl="2"]');
          if (cancel && !cancel.disabled) cancel.click();
        }
      });
      modals.append(overlay);
      parts = { overlay, w, body, caption, controls: new Map() };
      overlay._parts = parts;
    }
    parts.caption.textContent = m.caption;
    for (const c of m.controls) {
      const el = renderControl(m.id, c, parts.controls.get(c.id));
      if (!parts.controls.has(c.id)) { parts.controls.set(c.id, el); parts.body.append(el); }
    }
    // One-shot requests (focus, replacing an edit's selection), each applied once.
    const done = parts.serial || 0;
    const requests = [m.focus, m.replace].filter((r) => r && r.serial > done).sort((a, b) => a.serial - b.serial);
    for (const r of requests) {
      const el = parts.controls.get(r.control);
      if (!el) continue;
      el.focus();
      if (r.text !== undefined) {
        // insertText keeps the browser's undo history and reports the change as typing does.
        if (!document.execCommand('insertText', false, r.text)) {
          el.setRangeText(r.text, el.selectionStart, el.selectionEnd, 'end');
          el.dispatchEvent(new Event('input'));
        }
      }
    }
    for (const r of requests) parts.serial = Math.max(parts.serial || 0, r.serial);
    return parts.overlay;
  }

  function filterPatterns(filter) {
    const parts = String(filter || '').split('|');
    const list = [];
    for (let i = 0; i + 1 < parts.length; i += 2) {
      if (!parts[i]) break;
      list.push({ label: parts[i], patterns: parts[i + 1].split(';').map((p) => p.trim()).filter(Boolean) });
    }
    if (!list.length) list.push({ label: '所有文件(*.*)', patterns: ['*.*'] });
    return list;
  }
  function matches(name, patterns) {
    return patterns.some((p) => {
      if (p === '*.*' || p === '*') return true;
      const re = new RegExp('^' + p.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.') + '$', 'i');
      return re.test(name);
    });
  }
  const joinPath = (folder, name) => (folder.endsWith('/') ? folder : folder + '/') + name;

  function showFileDialog(m, folderOnly) {
    const title = m.title || (folderOnly ? '浏览文件夹' : (m.open ? '打开' : '另存为'));
    const { overlay, w, body } = windowEl('filedialog', title, m.id);
    w.dataset.kind = folderOnly ? 'folder' : 'filedialog';
    const pathRow = document.createElement('div');
    pathRow.className = 'row';
    const up = document.createElement('button');
    up.textContent = '上一级';
    up.className = 'up';
    const pathInput = document.createElement('input');
    pathInput.type = 'text';
    pathInput.className = 'path';
    pathRow.append('位置:', pathInput, up);
    const list = document.createElement('div');
    list.className = 'list';
    const nameRow = document.createElement('div');
    nameRow.className = 'row';
    const nameInput = document.createElement('input');
    nameInput.type = 'text';
    nameInput.className = 'name';
    nameInput.value = m.name || '';
    const filterSelect = document.createElement('select');
    filterSelect.className = 'filter';
    const filters = filterPatterns(m.filter);
    for (const f of filters) { const o = document.createElement('option'); o.text = f.label; filterSelect.append(o); }
    if (!folderOnly) {
      nameRow.append('文件名:', nameInput);
      const typeRow = document.createElement('div');
      typeRow.className = 'row';
      typeRow.append('文件类型:', filterSelect);
      body.append(pathRow, list, nameRow, typeRow);
    } else {
      body.append(pathRow, list);
    }
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    const ok = document.createElement('button');
    ok.className = 'ok';
    ok.textContent = folderOnly ? '确定' : (m.open ? '打开(O)' : '保存(S)');
    const cancel = document.createElement('button');
    cancel.className = 'cancel';
    cancel.textContent = '取消';
    buttons.append(ok, cancel);
    body.append(buttons);
    let current = null;
    let selected = new Set();
    let newest = 0;

    const listing = (path) => fetch('/fs/list?path=' + encodeURIComponent(path || '')).then((r) => r.json()).catch(() => null);
    // Shows the folder; false when it cannot be listed. Only the newest request is shown, so a
    // slow first listing cannot replace a folder the user has typed since.
    async function load(path) {
      const request = ++newest;
      const res = await listing(path);
      if (request !== newest) return false;
      if (!res || res.error) { if (current === null && path) return load(''); return false; }
      show(res);
      return true;
    }
    // A location typed into the box, relative to the shown folder unless it starts with "/":
    // a folder is shown (true); a file, or a name in a folder that exists, is chosen as if its
    // name had been typed in that folder (not in the folder picker).
    async function enter(typed) {
      const target = typed && !typed.startsWith('/') && current ? joinPath(current.path, typed) : typed;
      const request = ++newest;
      const res = await listing(target);
      if (request !== newest || !res) return false;
      if (!res.error) { show(res); return true; }
      if (folderOnly || !res.name || !(await load(res.folder))) return false;
      nameInput.value = res.name;
      await choose([res.name], res.file ? [res.name] : []);
      return false;
    }
    function show(res) {
      current = res;
      pathInput.value = res.path;
      selected = new Set();
      list.replaceChildren();
      const patterns = filters[Math.max(0, filterSelect.selectedIndex)].patterns;
      for (const d of res.dirs) {
        const e = document.createElement('div');
        e.className = 'entry dir';
        e.textContent = d;
        e.dataset.name = d;
        e.addEventListener('click', () => {
          list.querySelectorAll('.sel').forEach((x) => x.classList.remove('sel'));
          e.classList.add('sel');
          if (folderOnly) selected = new Set([d]);
        });
        e.addEventListener('dblclick', () => load(joinPath(res.path, d)));
        list.append(e);
      }
      if (!folderOnly) {
        for (const f of res.files) {
          if (!matches(f.name, patterns)) continue;
          const e = document.createElement('div');
          e.className = 'entry file';
          e.textContent = f.name;
          e.dataset.name = f.name;
          e.addEventListener('click', (ev) => {
            if (!(m.multi && (ev.ctrlKey || ev.shiftKey))) {
              selected = new Set();
              list.querySelectorAll('.sel').forEach((x) => x.classList.remove('sel'));
            }
            if (selected.has(f.name)) { selected.delete(f.name); e.classList.remove('sel'); } else { selected.add(f.name); e.classList.add('sel'); }
            nameInput.value = [...selected].map((n) => (selected.size > 1 ? `"${n}"` : n)).join(' ');
          });
          e.addEventListener('dblclick', () => { selected = new Set([f.name]); nameInput.value = f.name; finish(); });
          list.append(e);
        }
      }
    }
    function namesTyped() {
      const text = nameInput.value.trim();
      if (!text) return [];
      const quoted = [...text.matchAll(/"([^"]+)"/g)].map((x) => x[1]);
      return quoted.length ? quoted : [text];
    }
    async function finish() {
      if (!current) return;
      // A location typed but not yet shown is where the answer goes.
      const typed = pathInput.value.trim();
      if (typed && typed !== current.path && !(await enter(typed))) return;
      if (folderOnly) {
        const chosen = selected.size ? joinPath(current.path, [...selected][0]) : current.path;
        answer(m.id, chosen);
        return;
      }
      let names = namesTyped();
      if (!names.length) return;
      if (names.length === 1 && (current.dirs.includes(names[0]) || names[0].startsWith('/'))) {
        const target = names[0].startsWith('/') ? names[0] : joinPath(current.path, names[0]);
        const res = await fetch('/fs/list?path=' + encodeURIComponent(target)).then((r) => r.json()).catch(() => null);
        if (res && !res.error) { nameInput.value = ''; load(target); return; }
      }
      await choose(names);
    }
    // Answers with the names (in the shown folder, or absolute) once an open dialog has found
    // them and a save dialog may write. `present`: files there the listing does not show.
    async function choose(names, present = []) {
      if (!m.multi) names = names.slice(0, 1);
      const existing = new Set([...current.files.map((f) => f.name), ...present]);
      if (!m.open && m.defext && names.length === 1 && !/\.[^./]+$/.test(names[0])) names[0] += '.' + m.defext;
      const paths = names.map((n) => (n.startsWith('/') ? n : joinPath(current.path, n)));
      if (m.open) {
        const missing = names.find((n) => !n.startsWith('/') && !existing.has(n));
        if (missing) { localMessage(`${missing}\n找不到文件。\n请检查文件名是否正确，然后重试。`); return; }
      } else if (names.length === 1 && existing.has(names[0])) {
        if (!(await localConfirm(`${paths[0]} 已存在。\n要替换它吗?`))) return;
      }
      answer(m.id, paths);
    }
    ok.addEventListener('click', finish);
    cancel.addEventListener('click', () => answer(m.id, null));
    up.addEventListener('click', () => { if (current && current.parent) load(current.parent); });
    pathInput.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') enter(pathInput.value.trim()); });
    nameInput.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') finish(); });
    filterSelect.addEventListener('change', () => current && load(current.path));
    modals.append(overlay);
    load(folderOnly ? m.start : m.folder);
    return overlay;
  }

  // Small local boxes of the file dialog itself (not program messages).
  function localMessage(text) {
    return localConfirm(text, true);
  }
  function localConfirm(text, okOnly) {
    return new Promise((resolve) => {
      const { overlay, w, body } = windowEl('msgbox', okOnly ? '打开' : '另存为', 'local');
      w.dataset.kind = 'local';
      const t = document.createElement('div');
      t.className = 'text';
      t.textContent = text;
      const buttons = document.createElement('div');
      buttons.className = 'buttons';
      const choices = okOnly ? [['确定', true]] : [['是(Y)', true], ['否(N)', false]];
      for (const [label, value] of choices) {
        const b = document.createElement('button');
        b.textContent = label;
        b.addEventListener('click', () => { overlay.remove(); resolve(value); });
        buttons.append(b);
      }
      body.append(t, buttons);
      modals.append(overlay);
    });
  }

  function openModal(m) {
    const existing = openModals.get(m.id);
    if (existing) {
      if (m.kind === 'dialog' && existing._parts) showDialog(m, existing._parts);
      return;
    }
    closeMenubar();
    removeFloatingMenus();
    let el;
    if (m.kind === 'msgbox') el = showMsgbox(m);
    else if (m.kind === 'menu') el = showPopup(m);
    else if (m.kind === 'dialog') el = showDialog(m);
    else if (m.kind === 'filedialog') el = showFileDialog(m, false);
    else if (m.kind === 'folder') el = showFileDialog(m, true);
    if (el) openModals.set(m.id, el);
  }
  function closeModal(id) {
    const el = openModals.get(id);
    if (!el) return;
    if (el._cleanup) el._cleanup();
    removeFloatingMenus();
    el.remove();
    openModals.delete(id);
  }

  // ---- event stream -------------------------------------------------------------------
  let stream = null;
  let exited = false;
  function connect() {
    stream = new EventSource('/events');
    stream.addEventListener('state', (ev) => applyState(JSON.parse(ev.data)));
    stream.addEventListener('doc', (ev) => {
      wantedVersion = JSON.parse(ev.data).version;
      showWanted();
    });
    stream.addEventListener('script', (ev) => {
      const call = JSON.parse(ev.data);
      if (call.version <= loadedVersion) callScript(call);
      else pendingScripts.push(call);
    });
    stream.addEventListener('browser', (ev) => browserAction(JSON.parse(ev.data).action));
    stream.addEventListener('modal', (ev) => openModal(JSON.parse(ev.data)));
    stream.addEventListener('modal-close', (ev) => closeModal(JSON.parse(ev.data).id));
    stream.addEventListener('exit', () => {
      exited = true;
      stream.close();
      const note = document.createElement('div');
      note.id = 'exited';
      note.textContent = 'Phonaria 已退出。';
      document.body.append(note);
      document.title = 'Phonaria';
    });
    stream.onerror = () => {
      if (exited) stream.close();
    };
  }

  document.addEventListener('visibilitychange', () => post('/visibility', { hidden: document.hidden }));
  window.addEventListener('mousemove', (ev) => { pointer = { x: ev.clientX, y: ev.clientY }; });

  // Hooks for the browser tests.
  window.__phonaria = {
    reportVisibility: (hidden) => post('/visibility', { hidden }),
    navigate: (address, postData) => navigate(address, postData),
    state: () => ({ ...state, loadedVersion, wantedVersion }),
    lastCopied: () => lastCopied,
  };

  connect();
})();
