// The shell's requests to the program: JSON posts, and reads of JSON answers. A failed
// request answers null: the program has gone or refused, and the page stays as it is.

export async function post(path, body) {
  try {
    const res = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body || {}) });
    return res.ok ? await res.json() : null;
  } catch (e) {
    return null;
  }
}

export function getJson(path) {
  return fetch(path).then((r) => r.json()).catch(() => null);
}

// A command of the menu bar by name ('help', 'exit', 'disconnect', ...), or the toolbar
// button of the page with key `page`.
export const command = (name) => post('/command', { command: name });
export const showPage = (page) => post('/command', { page });
// A page's command of the File menu, named page + '/' + command.
export const fileMenuCommand = (item) => post('/command', { fileMenu: item });
export const answer = (id, value) => post('/answer', { id, value });

// Routes each named event of the program's event stream, its data parsed, to its handler.
export function listen(stream, handlers) {
  for (const [name, handle] of Object.entries(handlers)) {
    stream.addEventListener(name, (ev) => handle(JSON.parse(ev.data)));
  }
}

// What the user did in a control of one of the program's dialogs.
export function dialogEvent(dialog, control, type, value) {
  post('/dialog-event', { dialog, control, type, value: value === undefined ? '' : String(value) });
}
