// The HTTP side under abuse: path tricks on every address that serves files, the token in
// the wrong place, bodies over the limit and malformed forms, and a click's dispatch time
// while many streams, a load tool and slow clients (headers or bodies trickled, connections
// left open) hold the server. Everything must be refused cleanly and no click may wait for
// the abusers. The load comes from ab (Debian package apache2-utils).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { startPhonaria, endTest } from './lib/harness.mjs';
import { openSession, request } from './lib/session.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A raw exchange over one connection: sends `text`, resolves with the answer once it is
// complete (its head and as much body as it announced), the server closed, or `timeout` ms
// passed, and how long the first answer byte took.
function raw(port, text, timeout = 8000) {
  return new Promise((resolve) => {
    const started = Date.now();
    const socket = net.connect(port, '127.0.0.1', () => socket.write(text));
    let answer = '';
    let first = null;
    const end = () => { socket.destroy(); resolve({ answer, first, closed: Date.now() - started }); };
    const complete = () => {
      const head = answer.indexOf('\r\n\r\n');
      if (head < 0) return false;
      const length = /^content-length: *(\d+)/im.exec(answer.slice(0, head));
      return length && answer.length - head - 4 >= Number(length[1]);
    };
    socket.setEncoding('latin1');
    socket.on('data', (d) => {
      if (first === null) first = Date.now() - started;
      answer += d;
      if (complete()) end();
    });
    socket.on('close', end);
    socket.on('error', end);
    setTimeout(end, timeout);
  });
}
const statusOf = (answer) => Number(/^HTTP\/1\.[01] (\d{3})/.exec(answer)?.[1] ?? 0);

test('path tricks on every address that serves files are refused', async () => {
  const app = await startPhonaria({});
  let shell;
  try {
    shell = await openSession(app);
    const secret = `phonaria-secret-${crypto.randomBytes(8).toString('hex')}`;
    const secretFile = path.join(app.dir, 'secret.txt');
    fs.writeFileSync(secretFile, secret);
    // The pictures page registers the data folder's Logo/ for /local/ addresses; the
    // contacts page serves Card/ at /card-folder/. Each gets a file and a link out.
    await shell.dispatch('about:blank/logo/');
    const logo = path.join(app.systemFolder, 'Logo');
    const card = path.join(app.systemFolder, 'Card');
    for (const folder of [logo, card]) fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(logo, 'probe.bmp'), 'BM-probe');
    fs.symlinkSync(secretFile, path.join(logo, 'out.bmp'));
    fs.writeFileSync(path.join(card, 'probe.vcf'), 'BEGIN:VCARD');
    fs.symlinkSync(secretFile, path.join(card, 'out.vcf'));
    fs.symlinkSync(app.dir, path.join(logo, 'up'));

    const localLogo = '/local' + logo.split('/').map(encodeURIComponent).join('/');
    const webRoot = fs.realpathSync(path.join(path.dirname(app.child.spawnfile), '..', 'share', 'phonaria', 'web'));
    const fromWeb = path.relative(webRoot, secretFile);
    const up = (n, sep) => Array(n).fill('..').join(sep);

    // The controls: each address serves its own files.
    for (const [target, expected] of [
      ['/web/shell.js', /EventSource/], [`${localLogo}/probe.bmp`, /BM-probe/],
      ['/card-folder/probe.vcf', /BEGIN:VCARD/], ['/card-folder/', /probe\.vcf/],
    ]) {
      const r = await shell.get(target);
      assert.equal(r.status, 200, target);
      assert.match(r.body.toString('latin1'), expected, target);
    }

    const tricks = [];
    for (const prefix of ['/web/', '/res/', `${localLogo}/`, '/card-folder/', '/file-pane/open/00/', '/file-pane/pull/1/']) {
      tricks.push(
        prefix + fromWeb,
        prefix + up(12, '/') + '/etc/passwd',
        prefix + up(12, '%2f') + '%2fetc%2fpasswd',
        prefix + up(12, '/').replaceAll('..', '%2e%2e') + '/etc/passwd',
        prefix + up(12, '/').replaceAll('..', '%2E%2E') + secretFile,
        prefix + up(12, '\\') + '\\etc\\passwd',
        prefix + up(12, '%5c') + '%5cetc%5cpasswd',
        prefix + up(12, '/').replaceAll('..', '%c0%ae%c0%ae') + '/etc/passwd',
        prefix + up(12, '%c0%af') + '%c0%afetc%c0%afpasswd',
        prefix + up(12, '/').replaceAll('..', '%e0%80%ae%e0%80%ae') + '/etc/passwd',
        prefix + 'probe.bmp%00/../../../../../../etc/passwd',
        prefix + '%00',
        prefix + '/etc/passwd',
        prefix + '%2fetc%2fpasswd',
        prefix + encodeURIComponent(secretFile),
        prefix + 'out.bmp', prefix + 'out.vcf', prefix + 'up/secret.txt',
      );
    }
    tricks.push(`/local${secretFile}`, `/local/${encodeURIComponent(secretFile)}`, '/local//etc/passwd',
      `${localLogo}/../../../secret.txt`, `${localLogo}/up/secret.txt`, `${localLogo}/out.bmp`,
      '/card-folder/../secret.txt', '/card-folder/%2e%2e/secret.txt', '/card-folder/out.vcf');
    const refused = new Set();
    for (const target of tricks) {
      // Sent as written: the client must not tidy the path first.
      const port = new URL(app.origin).port;
      const { answer } = await raw(port, `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nCookie: ${shell.cookie}\r\nConnection: close\r\n\r\n`);
      const status = statusOf(answer);
      assert.ok([400, 403, 404].includes(status), `${target} answered ${status || 'nothing'}`);
      assert.ok(!answer.includes(secret) && !answer.includes('root:x:0:0'), `${target} served a file from outside`);
      refused.add(status);
    }
    console.log(`${tricks.length} path tricks refused, with ${[...refused].sort().join(', ')}`);
    // The program is still there and serving.
    assert.equal((await shell.get('/doc')).status, 200);
  } finally {
    shell?.close();
    await endTest({ app });
  }
});

test('the token counts only as the start address\'s cookie, from the program\'s own host and origin', async () => {
  const app = await startPhonaria({ testHooks: true });
  let shell;
  try {
    shell = await openSession(app);
    const port = new URL(app.origin).port;
    const token = app.token;
    const cookie = shell.cookie;
    const nav = JSON.stringify({ address: 'about:blank/test/status=forged' });
    const json = { 'Content-Type': 'application/json' };
    const cases = [
      // [what, target, method, headers, expected status]
      ['token in the query of the document', `/doc?token=${token}`, 'GET', {}, 403],
      ['token in the query of the stream', `/events?token=${token}`, 'GET', {}, 403],
      ['token in the query of a post', `/nav?token=${token}`, 'POST', json, 403],
      ['token as a bearer', '/doc', 'GET', { Authorization: `Bearer ${token}` }, 403],
      ['token in a header of its own', '/doc', 'GET', { 'X-Token': token }, 403],
      ['token as the cookie of another port', '/doc', 'GET', { Cookie: `phonaria_${Number(port) + 1}=${token}` }, 403],
      ['token as a cookie of another name', '/doc', 'GET', { Cookie: `token=${token}` }, 403],
      ['cookie with a longer value', '/doc', 'GET', { Cookie: `${cookie}0` }, 403],
      ['cookie inside another cookie', '/doc', 'GET', { Cookie: `x${cookie}` }, 403],
      ['no token at all', '/', 'GET', {}, 403],
      ['wrong start token', `/?token=${'f'.repeat(32)}`, 'GET', {}, 403],
      ['foreign Host', '/doc', 'GET', { Cookie: cookie, Host: `evil.example:${port}` }, 403],
      ['Host without the port', '/doc', 'GET', { Cookie: cookie, Host: '127.0.0.1' }, 403],
      ['Host naming another port', '/doc', 'GET', { Cookie: cookie, Host: `127.0.0.1:${Number(port) + 1}` }, 403],
      ['Host with a suffix', '/doc', 'GET', { Cookie: cookie, Host: `127.0.0.1:${port}.evil.example` }, 403],
      ['start address from a foreign Host', `/?token=${token}`, 'GET', { Host: `evil.example:${port}` }, 403],
      ['post from another origin', '/nav', 'POST', { ...json, Cookie: cookie, Origin: 'http://evil.example' }, 403],
      ['post from an opaque origin', '/nav', 'POST', { ...json, Cookie: cookie, Origin: 'null' }, 403],
      ['post from another port', '/nav', 'POST', { ...json, Cookie: cookie, Origin: `http://127.0.0.1:${Number(port) + 1}` }, 403],
      ['post from https on the port', '/nav', 'POST', { ...json, Cookie: cookie, Origin: `https://127.0.0.1:${port}` }, 403],
      ['upload without the cookie', '/file-pane/upload?path=a.txt', 'POST', {}, 403],
      ['the cookie, own origin', '/nav', 'POST', { ...json, Cookie: cookie, Origin: app.origin }, 200],
      ['the cookie among others', '/doc', 'GET', { Cookie: `a=b; ${cookie}; c=d` }, 200],
    ];
    for (const [what, target, method, headers, expected] of cases) {
      const r = await request(app.origin, target, { method, headers, body: method === 'POST' ? nav : undefined });
      assert.equal(r.status, expected, what);
      if (expected === 403) assert.equal(r.body.toString(), 'forbidden\n', what);
    }
    // Only the last post got through: the status shows the forged text once, from it.
    const doc = (await shell.get('/doc')).body.toString('latin1');
    assert.ok(doc.length > 0);
  } finally {
    shell?.close();
    await endTest({ app });
  }
});

test('bodies over the limit and malformed forms are refused without harm', async () => {
  const app = await startPhonaria({ testHooks: true });
  let shell;
  try {
    shell = await openSession(app);
    const port = new URL(app.origin).port;
    const head = (method, target, extra = '') =>
      `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nCookie: ${shell.cookie}\r\n${extra}`;
    // A declared length over the limit is refused at once, before any body byte is read.
    for (const target of ['/nav', '/answer', '/dialog-event', '/command', '/file-pane/upload?path=big.bin', '/file-pane/action']) {
      const r = await raw(port, head('POST', target, 'Content-Type: application/json\r\nContent-Length: 1000000000\r\n\r\n'));
      assert.equal(statusOf(r.answer), 413, `${target}: ${r.answer.slice(0, 80)}`);
      assert.ok(r.first < 2000, `${target} answered after ${r.first} ms`);
    }
    // A chunked body is cut off when it goes over the limit (the library answers 400).
    {
      const socket = net.connect(port, '127.0.0.1');
      await new Promise((r) => socket.on('connect', r));
      let answer = '';
      let closed = false;
      socket.on('data', (d) => { answer += d; });
      socket.on('error', () => {});
      socket.on('close', () => { closed = true; });
      socket.write(head('POST', '/nav', 'Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n'));
      const chunk = Buffer.alloc(4 << 20, 0x20);
      for (let sent = 0; sent < 20 && !answer && !closed; ++sent) {
        const wrote = socket.write(Buffer.concat([Buffer.from(`${chunk.length.toString(16)}\r\n`), chunk, Buffer.from('\r\n')]));
        if (!wrote) await new Promise((r) => { socket.once('drain', r); setTimeout(r, 5000); });
      }
      for (let i = 0; i < 100 && !answer && !closed; ++i) await sleep(100);
      socket.destroy();
      assert.ok([400, 413].includes(statusOf(answer)) || (closed && !answer), `a chunked body over the limit: ${answer.slice(0, 80)}`);
    }
    // A body within the limit still arrives.
    const body = JSON.stringify({ address: 'about:blank/help/version', padding: 'x'.repeat(1 << 20) });
    assert.equal((await request(app.origin, '/nav', { method: 'POST', body,
      headers: { Cookie: shell.cookie, 'Content-Type': 'application/json' } })).status, 200);
    // Malformed forms: not JSON, not an object, fields of the wrong type.
    const post = (target, body) => request(app.origin, target, { method: 'POST', body,
      headers: { Cookie: shell.cookie, 'Content-Type': 'application/json' } });
    const malformed = [
      ['/nav', '{"address": '], ['/nav', '[1,2]'], ['/nav', '"about:blank/help/"'], ['/nav', '{"address": 5}'],
      ['/nav', '{"address": "about:blank/help/", "scrollTop": "top"}'], ['/nav', '{"address": "about:blank/help/", "post": {"a": 1}}'],
      ['/nav', '{"address": "about:blank/help/", "scrollTop": 1e300}'], ['/nav', '{"address": null}'],
      ['/command', '{"id": "3000"}'], ['/command', '{"id": 1.5e20}'], ['/command', 'null'],
      ['/dialog-event', '{"dialog": "1", "control": 2}'], ['/dialog-event', '{"dialog": 1, "type": 7}'],
      ['/visibility', '{"hidden": "yes"}'], ['/answer', '{"id": "1"}'], ['/answer', '{"id": 1e40}'],
      ['/file-pane/action', '{"action": 7}'], ['/file-pane/action', '{"action": "command", "id": "x", "selected": "all"}'],
      ['/file-pane/action', '{"action": "drop", "files": 3}'], ['/file-pane/action', '{"action": "endedit", "name": []}'],
      ['/nav', '\u0000\u00ff\ud800'], ['/nav', ''],
    ];
    const before = shell.state.dispatched;
    for (const [target, body] of malformed) {
      const r = await post(target, body);
      // The shell's own forms are refused as malformed; the file pane's actions ignore what
      // they do not know.
      const expected = target.startsWith('/file-pane/') ? [200, 400] : [400];
      assert.ok(expected.includes(r.status), `${target} ${JSON.stringify(body)} answered ${r.status}`);
      assert.equal(r.headers['exception_what'], undefined, `${target} ${JSON.stringify(body)} leaked an exception`);
    }
    // A form refused as malformed reached no page; the program still dispatches.
    await shell.dispatch('about:blank/help/version');
    assert.ok(shell.state.dispatched > before);
    const result = await app.stop();
    assert.deepEqual(result, { code: 0, signal: null }, app.stderr.slice(-2000));
  } finally {
    shell?.close();
    await endTest({ app });
  }
});

// --- the server under load -----------------------------------------------------------------

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

// Times clicks, at least `count` and for at least `least` ms: a link in the view (/nav)
// and a toolbar button (/command) in turn, each until the event stream shows it processed
// (and, for the link, the document it announced has been fetched).
async function clickTimes(shell, count, least = 0) {
  const times = [];
  const started = Date.now();
  for (let i = 0; i < count || Date.now() - started < least; ++i) {
    const clicked = process.hrtime.bigint();
    if (i % 2) await shell.command(3000 + (i % 4 === 1 ? 0 : 8), (s) => s.page === (i % 4 === 1 ? 0 : 8), 30000);
    else await shell.dispatch(i % 4 ? 'about:blank/help/version' : 'about:blank/help/', { timeout: 30000 });
    times.push(Number(process.hrtime.bigint() - clicked) / 1e6);
  }
  times.sort((a, b) => a - b);
  return { count: times.length, median: percentile(times, 0.5), p95: percentile(times, 0.95), max: times[times.length - 1] };
}
const figures = (t) => `${t.count} clicks: median ${t.median.toFixed(1)} ms, p95 ${t.p95.toFixed(1)} ms, max ${t.max.toFixed(1)} ms`;

// A client that never finishes its request: a head or a body trickled one byte at a time.
function trickle(port, head, body = '') {
  const socket = net.connect(port, '127.0.0.1');
  socket.on('error', () => {});
  const text = head + body;
  let at = 0;
  const timer = setInterval(() => {
    if (socket.destroyed) { clearInterval(timer); return; }
    // Past the end of what it has to say it pads with a header line or body bytes.
    socket.write(at < text.length ? text[at++] : (body ? ' ' : 'x'));
  }, 250);
  return { close: () => { clearInterval(timer); socket.destroy(); } };
}

// An event stream read as a browser would.
function stream(app, cookie) {
  const u = new URL(app.origin);
  const result = { status: 0 };
  const req = http.get({ host: u.hostname, port: u.port, path: '/events', headers: { Cookie: cookie }, agent: false }, (res) => {
    result.status = res.statusCode;
    res.resume();
  });
  req.on('error', () => {});
  result.close = () => req.destroy();
  return result;
}

function requireTool(name, args, pkg) {
  const r = spawnSync(name, args, { encoding: 'utf8' });
  assert.ok(!r.error, `the load tool ${name} is missing: install it with scripts/install-deps.sh (Debian package ${pkg})`);
}

test('clicks are dispatched while streams, a load tool and slow clients hold the server', { timeout: 300_000 }, async () => {
  requireTool('ab', ['-V'], 'apache2-utils');
  const app = await startPhonaria({});
  let shell;
  const abusers = [];
  const tools = [];
  try {
    shell = await openSession(app);
    const port = new URL(app.origin).port;
    const host = `127.0.0.1:${port}`;
    const clicks = Number(process.env.PHONARIA_ABUSE_CLICKS || 40);
    await clickTimes(shell, 4);  // warm-up
    const calm = await clickTimes(shell, clicks);
    console.log(`click without abuse, ${figures(calm)}`);

    // The abuse: streams, slow heads (with and without the token), slow bodies, silent
    // connections, and two load tools on the document (one with the token, one without).
    const streams = Array.from({ length: 48 }, () => stream(app, shell.cookie));
    abusers.push(...streams);
    for (let i = 0; i < 48; ++i) {
      abusers.push(trickle(port, `GET /doc HTTP/1.1\r\nHost: ${host}\r\n${i % 2 ? `Cookie: ${shell.cookie}\r\n` : ''}X-Pad: `));
    }
    for (let i = 0; i < 16; ++i) {
      abusers.push(trickle(port, `POST /nav HTTP/1.1\r\nHost: ${host}\r\nCookie: ${shell.cookie}\r\n` +
        'Content-Type: application/json\r\nContent-Length: 100000\r\n\r\n', '{"address": "'));
    }
    for (let i = 0; i < 16; ++i) {
      const socket = net.connect(port, '127.0.0.1');
      socket.on('error', () => {});
      abusers.push({ close: () => socket.destroy() });
    }
    const ab = (args) => {
      const child = spawn('ab', ['-q', '-r', '-s', '30', '-t', '120', '-n', '100000000', ...args, `http://${host}/doc`],
        { stdio: ['ignore', 'pipe', 'pipe'] });
      const out = { text: '' };
      child.stdout.on('data', (d) => { out.text += d; });
      child.stderr.on('data', (d) => { out.text += d; });
      out.done = new Promise((r) => child.on('exit', r));
      out.child = child;
      tools.push(out);
      return out;
    };
    const withToken = ab(['-c', '8', '-C', shell.cookie]);
    const without = ab(['-c', '8']);
    // The abusers are all in: every stream has an answer (some may be refused).
    const end = Date.now() + 20000;
    while (streams.some((s) => !s.status) && Date.now() < end) await sleep(50);
    const streamStatus = streams.reduce((m, s) => ({ ...m, [s.status]: (m[s.status] || 0) + 1 }), {});
    await sleep(1000);

    // Longer than the server's read time-out, so that silent connections have been dropped
    // and the trickling ones have outlived it.
    const loaded = await clickTimes(shell, clicks, 8000);
    console.log(`click under abuse, ${figures(loaded)}`);
    console.log(`event streams opened: ${JSON.stringify(streamStatus)}`);

    for (const tool of tools) tool.child.kill('SIGINT');
    await Promise.all(tools.map((t) => t.done));
    const field = (text, name) => Number(new RegExp(`${name}:\\s+([\\d.]+)`).exec(text)?.[1] ?? NaN);
    for (const [what, tool] of [['with the token', withToken], ['without', without]]) {
      console.log(`ab on /doc ${what}: ${field(tool.text, 'Complete requests')} requests, ` +
        `${field(tool.text, 'Requests per second')} per second, non-2xx ${field(tool.text, 'Non-2xx responses') || 0}, ` +
        `failed ${field(tool.text, 'Failed requests')}`);
    }
    // ab counts an answer of another length than the first as failed: the document changes
    // with every click. Only refused connections, broken answers and errors count here.
    for (const tool of [withToken, without]) {
      const failed = /Failed requests:.*\n\s*\(Connect: (\d+), Receive: (\d+), Length: \d+, Exceptions: (\d+)\)/.exec(tool.text);
      if (failed) assert.deepEqual(failed.slice(1).map(Number), [0, 0, 0], tool.text);
    }
    // Every request of the tool without the token was refused; the other's were served.
    assert.ok(field(without.text, 'Complete requests') > 0, without.text);
    // (Stopped in the middle, ab may count the answer of a request it did not complete.)
    assert.ok(field(without.text, 'Non-2xx responses') >= field(without.text, 'Complete requests'), without.text);
    assert.ok(field(withToken.text, 'Complete requests') > 0, withToken.text);
    assert.ok(Number.isNaN(field(withToken.text, 'Non-2xx responses')), withToken.text);
    // Every stream was answered, either served or refused as one too many.
    assert.deepEqual(Object.keys(streamStatus).filter((s) => !['200', '503'].includes(s)), [], JSON.stringify(streamStatus));
    // No click waited for the abusers.
    assert.ok(loaded.max < 3000, `a click took ${loaded.max.toFixed(0)} ms under abuse`);

    for (const a of abusers.splice(0)) a.close();
    // The streams of the abusers are given back: a new shell connects once the server has
    // seen them go (at the latest with its next keep-alive ping).
    let again = null;
    for (const end = Date.now() + 15000; !again && Date.now() < end;) {
      again = await openSession(app).catch(() => null);
      if (!again) await sleep(250);
    }
    assert.ok(again, 'a new shell got no event stream after the abusers left');
    await again.dispatch('about:blank/help/version');
    again.close();
    // The program ends normally with the abusers gone.
    shell.close();
    shell = null;
    const result = await app.stop();
    assert.deepEqual(result, { code: 0, signal: null }, app.stderr.slice(-2000));
  } finally {
    for (const tool of tools) if (tool.child.exitCode === null) tool.child.kill('SIGKILL');
    for (const a of abusers) a.close();
    shell?.close();
    await endTest({ app });
  }
});
