// The shell's requests without a browser: the start token turned into the cookie, one event
// stream read as the shell reads it, and the posts a click makes (/nav, /command), each
// awaited until the program processed it. Used where a browser would only add noise (the
// soak, the server under load).
//
//   const shell = await openSession(app);
//   await shell.dispatch('about:blank/info/read');
//   shell.close();
import http from 'node:http';
import { localhostLookup } from './harness.mjs';

// One request over a fresh connection: { status, headers, body }.
export function request(origin, target, { method = 'GET', headers = {}, body, timeout = 30000 } = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(origin);
    // A body goes with its length, as a browser sends it.
    const sent = body === undefined ? headers : { 'Content-Length': Buffer.byteLength(body), ...headers };
    const req = http.request({ host: u.hostname, port: u.port, path: target, method, headers: sent, agent: false, lookup: localhostLookup }, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.setTimeout(timeout, () => req.destroy(new Error(`${method} ${target}: no answer in ${timeout} ms`)));
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// What a route of a browser test (playwright) would fetch, fetched here: the program's host
// name is resolved by the browser, not by the test runner's resolver, so route.fetch() cannot
// reach it. Resolves with { status, headers, body }.
export async function fetchForRoute(route) {
  const asked = new URL(route.request().url());
  const { host, ...headers } = await route.request().allHeaders();
  return request(asked.origin, asked.pathname + asked.search, { method: route.request().method(), headers });
}

// The session cookie a start address (a fresh one of `app`'s, or `address`) sets, as a Cookie
// header value.
export async function tokenCookie(app, address = app.startAddress()) {
  const u = new URL(address);
  const start = await request(u.origin, u.pathname + u.search);
  if (start.status !== 200 || !start.headers['set-cookie']) throw new Error(`the start address answered ${start.status}`);
  return String(start.headers['set-cookie']).split(';')[0];
}

export async function openSession(app) {
  const cookie = await tokenCookie(app);
  const origin = app.origin;
  let state = {};
  let docVersion = 0;
  let waiters = [];
  const modals = [];
  const wake = () => {
    const still = [];
    for (const w of waiters) if (!w.check()) still.push(w);
    waiters = still;
  };
  const post = (path, body) => request(origin, path, {
    method: 'POST', body: JSON.stringify(body),
    headers: { Cookie: cookie, 'Content-Type': 'application/json', Origin: origin },
  });

  // The event stream, parsed as EventSource does (one "event:" and "data:" per chunk).
  let stream;
  await new Promise((resolve, reject) => {
    const u = new URL(origin);
    stream = http.get({ host: u.hostname, port: u.port, path: '/events', headers: { Cookie: cookie }, agent: false, lookup: localhostLookup }, (res) => {
      if (res.statusCode !== 200) { reject(new Error(`/events answered ${res.statusCode}`)); return; }
      res.setEncoding('utf8');
      let buffer = '';
      res.on('data', (text) => {
        buffer += text;
        let end;
        while ((end = buffer.indexOf('\n\n')) >= 0) {
          const chunk = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const event = /^event: (.*)$/m.exec(chunk)?.[1];
          const data = [...chunk.matchAll(/^data: (.*)$/gm)].map((m) => m[1]).join('\n');
          if (!event) continue;
          const value = JSON.parse(data);
          if (event === 'state') state = value;
          else if (event === 'doc') docVersion = value.version;
          else if (event === 'modal') {
            // Whatever a task asks (a phone that cannot be reached, a confirmation), the
            // session cancels, as a user closing the box would.
            modals.push(value);
            post('/answer', { id: value.id, value: null }).catch(() => {});
          }
        }
        wake();
      });
      resolve();
    });
    stream.on('error', reject);
  });

  const until = (what, check, timeout) => new Promise((resolve, reject) => {
    if (check()) { resolve(); return; }
    const timer = setTimeout(() => {
      waiters = waiters.filter((w) => w.check !== done);
      reject(new Error(`timed out waiting for ${what}: ${JSON.stringify(state)}`));
    }, timeout);
    const done = () => { if (!check()) return false; clearTimeout(timer); resolve(); return true; };
    waiters.push({ check: done });
  });

  const session = {
    cookie,
    modals,
    get state() { return state; },
    get docVersion() { return docVersion; },
    post,
    // GET with the cookie.
    get: (target, headers = {}) => request(origin, target, { headers: { Cookie: cookie, ...headers } }),
    // Waits until the program processed one more navigation than `before` and is idle.
    async processed(before, timeout = 60000) {
      await until('the dispatch', () => (state.dispatched ?? 0) > before && !state.busy, timeout);
    },
    // Posts an address as a click in the view does and waits until it was processed, the
    // task it started ended, and the document it announced can be fetched.
    async dispatch(address, { timeout = 60000 } = {}) {
      const before = state.dispatched ?? 0;
      const answer = await post('/nav', { address, scrollTop: 0 });
      if (answer.status !== 200) throw new Error(`/nav ${address} answered ${answer.status}`);
      await session.processed(before, timeout);
      const wanted = docVersion;
      const doc = await session.get('/doc');
      if (doc.status !== 200 || Number(doc.headers['x-doc-version']) < wanted) {
        throw new Error(`/doc after ${address}: ${doc.status}, version ${doc.headers['x-doc-version']} < ${wanted}`);
      }
      return doc;
    },
    // A toolbar button, by its page's key (it navigates to the page); waits until it was
    // processed and `effect` (a check of the session's state) holds.
    async showPage(key, effect, timeout = 60000) {
      const before = state.dispatched ?? 0;
      const answer = await post('/command', { page: key });
      if (answer.status !== 200) throw new Error(`/command ${key} answered ${answer.status}`);
      await until(`page ${key}`, () => state.dispatched > before && effect(state) && !state.busy, timeout);
    },
    close() { stream.destroy(); },
  };
  await until('the first state', () => state.dispatched !== undefined, 20000);
  return session;
}
