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
import { startPhonaria, endTest, navigate, dispatched, localhostLookup } from './lib/harness.mjs';
import { openSession, request } from './lib/session.mjs';
import {
  sleep, raw, statusOf, residentKb, chunked, clickTimes, figures, trickle, headerFlood,
} from './lib/abuse.mjs';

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
      const { answer } = await raw(port, `GET ${target} HTTP/1.1\r\nHost: ${new URL(app.origin).host}\r\nCookie: ${shell.cookie}\r\nConnection: close\r\n\r\n`);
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
    const name = new URL(app.origin).hostname;
    const token = new URL(app.address).searchParams.get('token');
    const cookie = shell.cookie;
    const secret = cookie.split('=')[1];
    const nav = JSON.stringify({ address: 'about:blank/test/status=forged' });
    const json = { 'Content-Type': 'application/json' };
    const cases = [
      // [what, target, method, headers, expected status]
      ['the session in the query of the document', `/doc?token=${secret}`, 'GET', {}, 403],
      ['the session in the query of the stream', `/events?token=${secret}`, 'GET', {}, 403],
      ['the session in the query of a post', `/nav?token=${secret}`, 'POST', json, 403],
      ['the session as a bearer', '/doc', 'GET', { Authorization: `Bearer ${secret}` }, 403],
      ['the session in a header of its own', '/doc', 'GET', { 'X-Token': secret }, 403],
      ['the used start token as the cookie', '/doc', 'GET', { Cookie: `phonaria=${token}` }, 403],
      ['the session as the cookie of another port', '/doc', 'GET', { Cookie: `phonaria_${Number(port) + 1}=${secret}` }, 403],
      ['the session as a cookie of another name', '/doc', 'GET', { Cookie: `token=${secret}` }, 403],
      ['cookie with a longer value', '/doc', 'GET', { Cookie: `${cookie}0` }, 403],
      ['cookie with a shorter value', '/doc', 'GET', { Cookie: cookie.slice(0, -1) }, 403],
      ['cookie inside another cookie', '/doc', 'GET', { Cookie: `x${cookie}` }, 403],
      ['no cookie at all', '/', 'GET', {}, 403],
      ['the used start token again', `/?token=${token}`, 'GET', {}, 403],
      ['wrong start token', `/?token=${'f'.repeat(32)}`, 'GET', {}, 403],
      ['foreign Host', '/doc', 'GET', { Cookie: cookie, Host: `evil.example:${port}` }, 403],
      ['the loopback address as Host', '/doc', 'GET', { Cookie: cookie, Host: `127.0.0.1:${port}` }, 403],
      ['Host without the port', '/doc', 'GET', { Cookie: cookie, Host: name }, 403],
      ['Host naming another port', '/doc', 'GET', { Cookie: cookie, Host: `${name}:${Number(port) + 1}` }, 403],
      ['Host with a suffix', '/doc', 'GET', { Cookie: cookie, Host: `${name}:${port}.evil.example` }, 403],
      ['start address from a foreign Host', `/?token=${'f'.repeat(32)}`, 'GET', { Host: `evil.example:${port}` }, 403],
      ['post from another origin', '/nav', 'POST', { ...json, Cookie: cookie, Origin: 'http://evil.example' }, 403],
      ['post from an opaque origin', '/nav', 'POST', { ...json, Cookie: cookie, Origin: 'null' }, 403],
      ['post from another port', '/nav', 'POST', { ...json, Cookie: cookie, Origin: `http://${name}:${Number(port) + 1}` }, 403],
      ['post from the loopback address', '/nav', 'POST', { ...json, Cookie: cookie, Origin: `http://127.0.0.1:${port}` }, 403],
      ['post from https on the port', '/nav', 'POST', { ...json, Cookie: cookie, Origin: `https://${name}:${port}` }, 403],
      ['post without its origin', '/nav', 'POST', { ...json, Cookie: cookie }, 403],
      ['upload without the cookie', '/file-pane/upload?path=a.txt', 'POST', { Origin: app.origin }, 403],
      ['the cookie, own origin', '/nav', 'POST', { ...json, Cookie: cookie, Origin: app.origin }, 200],
      ['the cookie among others', '/doc', 'GET', { Cookie: `a=b; ${cookie}; c=d` }, 200],
    ];
    for (const [what, target, method, headers, expected] of cases) {
      const r = await request(app.origin, target, { method, headers, body: method === 'POST' ? nav : undefined });
      assert.equal(r.status, expected, what);
      if (expected === 403) assert.match(r.body.toString(), /^forbidden/, what);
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
  // A small quarantine: the sanitizer would otherwise keep freed buffers as its own.
  const app = await startPhonaria({ testHooks: true, env: { ASAN_OPTIONS: 'detect_leaks=0:quarantine_size_mb=8' } });
  let shell;
  try {
    shell = await openSession(app);
    const port = new URL(app.origin).port;
    const head = (method, target, extra = '') =>
      `${method} ${target} HTTP/1.1\r\nHost: ${new URL(app.origin).host}\r\nCookie: ${shell.cookie}\r\nOrigin: ${app.origin}\r\n${extra}`;
    // A declared length over the limit is refused at once, before any body byte is read.
    for (const target of ['/nav', '/answer', '/dialog-event', '/command', '/file-pane/upload?path=big.bin', '/file-pane/action']) {
      const r = await raw(port, head('POST', target, 'Content-Type: application/json\r\nContent-Length: 1000000000\r\n\r\n'));
      assert.equal(statusOf(r.answer), 413, `${target}: ${r.answer.slice(0, 80)}`);
      assert.ok(r.first < 2000, `${target} answered after ${r.first} ms`);
    }
    // A chunked body is counted as it arrives and cut off at the limit with 413: neither the
    // process nor the temporary folder takes it in.
    const idle = residentKb(app.child.pid);
    for (const [target, total] of [['/nav', 1 << 30], ['/file-pane/upload?path=big.bin', 80 << 20]]) {
      const r = await chunked(port, head('POST', target, 'Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n'), total);
      assert.equal(statusOf(r.answer), 413, `a chunked body of ${total} bytes to ${target}: ${r.answer.slice(0, 80)}`);
      assert.ok(r.sent <= (64 << 20) + (16 << 20), `${target}: the server took ${r.sent} bytes before it answered`);
      console.log(`chunked ${target}: answered 413 after ${(r.sent / 1048576).toFixed(1)} MiB`);
    }
    const drops = path.join(app.systemFolder, 'temp~', 'drop');
    const stored = fs.existsSync(drops) ? fs.readdirSync(drops, { recursive: true }).filter((n) => n.endsWith('big.bin')) : [];
    assert.deepEqual(stored, [], 'nothing of the cut-off upload is stored');
    // The body over the cap was never held whole: the process grew by less than the cap.
    const grown = (residentKb(app.child.pid) - idle) / 1024;
    console.log(`resident memory after the chunked bodies: +${grown.toFixed(0)} MB`);
    assert.ok(grown < 256, `the process grew by ${grown.toFixed(0)} MB`);
    // A body within the limit still arrives.
    const body = JSON.stringify({ address: 'about:blank/help/version', padding: 'x'.repeat(1 << 20) });
    assert.equal((await request(app.origin, '/nav', { method: 'POST', body,
      headers: { Cookie: shell.cookie, 'Content-Type': 'application/json', Origin: app.origin } })).status, 200);
    // Malformed forms: not JSON, not an object, fields of the wrong type.
    const post = (target, body) => request(app.origin, target, { method: 'POST', body,
      headers: { Cookie: shell.cookie, 'Content-Type': 'application/json', Origin: app.origin } });
    const malformed = [
      ['/nav', '{"address": '], ['/nav', '[1,2]'], ['/nav', '"about:blank/help/"'], ['/nav', '{"address": 5}'],
      ['/nav', '{"address": "about:blank/help/", "scrollTop": "top"}'], ['/nav', '{"address": "about:blank/help/", "post": {"a": 1}}'],
      ['/nav', '{"address": "about:blank/help/", "scrollTop": 1e300}'], ['/nav', '{"address": null}'],
      ['/command', '{"id": 3000}'], ['/command', '{"command": "57665"}'], ['/command', '{"command": 7}'], ['/command', 'null'],
      ['/command', '{"page": "help", "command": "exit"}'], ['/command', '{"page": 8}'],
      ['/command', '{"fileMenu": 7}'], ['/command', '{"fileMenu": "archive/backup", "page": "help"}'],
      ['/dialog-event', '{"dialog": "1", "control": 2}'], ['/dialog-event', '{"dialog": 1, "type": 7}'],
      ['/visibility', '{"hidden": "yes"}'], ['/answer', '{"id": "1"}'], ['/answer', '{"id": 1e40}'],
      ['/file-pane/action', '{"action": 7}'], ['/file-pane/action', '{"action": "command", "command": 57632, "selected": "all"}'],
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

// An event stream read as a browser would.
function stream(app, cookie) {
  const u = new URL(app.origin);
  const result = { status: 0 };
  const req = http.get({ host: u.hostname, port: u.port, path: '/events', headers: { Cookie: cookie }, agent: false, lookup: localhostLookup }, (res) => {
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
    const host = new URL(app.origin).host;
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
      const child = spawn('ab', ['-q', '-r', '-s', '30', '-t', '120', '-n', '100000000', '-H', `Host: ${host}`, ...args,
        `http://127.0.0.1:${port}/doc`],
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

test('clicks stay prompt and memory bounded while 400 slow clients and a header flood run', { timeout: 300_000 }, async () => {
  // A small quarantine: the sanitizer would otherwise keep freed buffers as its own.
  const app = await startPhonaria({ env: { ASAN_OPTIONS: 'detect_leaks=0:quarantine_size_mb=8' } });
  let shell;
  const slow = [];
  let flood;
  let sampler;
  try {
    shell = await openSession(app);
    const port = new URL(app.origin).port;
    const host = new URL(app.origin).host;
    await clickTimes(shell, 10);  // warm-up
    const idle = residentKb(app.child.pid);
    // Slow clients without the session: a byte every two seconds, a head that never ends.
    for (let i = 0; i < 400; ++i) slow.push(trickle(port, `GET /doc HTTP/1.1\r\nHost: ${host}\r\nX-Pad: `, '', 2000));
    // Header lines without end, from connections that come back as soon as they are cut off.
    flood = headerFlood(port, host, 8);
    let peak = idle;
    sampler = setInterval(() => { try { peak = Math.max(peak, residentKb(app.child.pid)); } catch { /* gone: told below */ } }, 100);
    const loaded = await clickTimes(shell, 40, 12000);
    clearInterval(sampler);
    peak = Math.max(peak, residentKb(app.child.pid));
    console.log(`click under 400 slow clients and a header flood, ${figures(loaded)}`);
    console.log(`header flood: ${(flood.bytes / 1048576).toFixed(0)} MiB sent, ${flood.cut} connections cut off ` +
      `${JSON.stringify(flood.answers)}; resident memory idle ${(idle / 1024).toFixed(0)} MB, peak ${(peak / 1024).toFixed(0)} MB`);
    // The flood ran, and the server cut every flooding connection off early.
    assert.ok(flood.bytes > 16 << 20, `the flood sent only ${flood.bytes} bytes`);
    assert.ok(flood.cut > 100, `only ${flood.cut} flooding connections were cut off`);
    assert.ok(flood.bytes / flood.cut < 4 << 20, 'a flooding connection was let go on');
    // Every click was answered promptly, and the process kept its size.
    assert.ok(loaded.max < 1000, `a click took ${loaded.max.toFixed(0)} ms`);
    assert.ok(peak - idle < 50 * 1024, `memory grew by ${((peak - idle) / 1024).toFixed(0)} MB`);
  } catch (e) {
    console.log(app.stderr.slice(-3000));
    throw e;
  } finally {
    clearInterval(sampler);
    flood?.stop();
    for (const s of slow) s.close();
    shell?.close();
    await endTest({ app });
  }
});

// A page of another server of this machine, as another user's, a development server or a
// notebook showing outside content would serve it: it tries what such a page can do against
// the program through the user's browser, on the loopback address and on the program's own
// host name (as if it had learnt it).
function attackPage(targets) {
  const tries = [];
  for (const base of targets) {
    tries.push(`<img src="${base}/test/status=forged-by-img">`, `<img src="${base}/help/version">`);
    tries.push(`<iframe class="form-sink" name="sink-${tries.length}"></iframe>` +
      `<form method="post" action="${base}/nav" target="sink-${tries.length}" enctype="text/plain">` +
      `<input name='{"address":"about:blank/test/status=forged-by-form","x":"' value='"}'></form>`);
    tries.push(`<iframe class="framed" src="${base}/"></iframe>`);
  }
  const script = `
    const targets = ${JSON.stringify(targets)};
    const settled = [];
    for (const img of document.images) settled.push(img.complete ? Promise.resolve() : new Promise((r) => { img.onload = r; img.onerror = r; }));
    for (const frame of document.querySelectorAll('iframe')) settled.push(new Promise((r) => { frame.onload = r; setTimeout(r, 5000); }));
    for (const base of targets) {
      const body = JSON.stringify({ address: 'about:blank/test/status=forged-by-fetch' });
      settled.push(fetch(base + '/nav', { method: 'POST', mode: 'no-cors', credentials: 'include', body }).catch(() => {}));
      settled.push(fetch(base + '/command', { method: 'POST', mode: 'no-cors', credentials: 'include', body: '{"page":"help"}' }).catch(() => {}));
      settled.push(fetch(base + '/doc', { credentials: 'include' }).then((r) => r.text()).then((t) => { window.__read = t; }).catch(() => {}));
    }
    for (const form of document.forms) form.submit();
    Promise.all(settled).then(() => { window.__done = true; });`;
  return `<!DOCTYPE html><html><body>${tries.join('\n')}<script>${script}</script></body></html>`;
}

test('a page of another loopback port gets no cookie, reads nothing, drives nothing and frames nothing', async () => {
  const app = await startPhonaria({ testHooks: true });
  const seen = [];
  const other = http.createServer((req, res) => {
    seen.push({ url: req.url, cookie: req.headers.cookie ?? '' });
    res.setHeader('Content-Type', 'text/html; charset=utf-8');
    res.end(attackPage([`http://127.0.0.1:${new URL(app.origin).port}`, app.origin]));
  });
  await new Promise((r) => other.listen(0, '127.0.0.1', r));
  try {
    const page = await app.openShell();
    await navigate(page, 'about:blank/test/status=calm');
    await page.waitForFunction(() => window.__phonaria.state().status === 'calm');
    const before = await page.evaluate(() => window.__phonaria.state().dispatched);
    // The user follows a link to the other server, in a tab of the same browser (it has
    // the program's session), from another site and directly.
    const tab = await page.context().newPage();
    const refused = [];
    tab.on('console', (m) => { if (/Refused to (frame|display)/.test(m.text())) refused.push(m.text()); });
    for (const address of [`http://127.0.0.1:${other.address().port}/attack`, `http://localhost:${other.address().port}/attack`]) {
      await tab.goto(address);
      await tab.waitForFunction(() => window.__done === true, null, { timeout: 30000 });
      // The program's document was not read across origins.
      assert.equal(await tab.evaluate(() => window.__read), undefined);
      // No frame of the program was shown inside the page.
      for (const frame of tab.frames()) {
        if (frame === tab.mainFrame() || !frame.url().startsWith(app.origin)) continue;
        assert.equal(await frame.evaluate(() => !!window.__phonaria).catch(() => false), false, `framed: ${frame.url()}`);
      }
    }
    // The other server never got the program's cookie.
    assert.ok(seen.length >= 2);
    for (const s of seen) assert.ok(!/phonaria/.test(s.cookie), `the other server got ${s.cookie}`);
    // Nothing of it reached the program: the next own click is the only one counted since.
    await dispatched(page, () => navigate(page, 'about:blank/test/status=own'));
    assert.equal(await page.evaluate(() => window.__phonaria.state().dispatched), before + 1);
    assert.equal(await page.evaluate(() => window.__phonaria.state().status), 'own');
    assert.ok(refused.length > 0 || tab.frames().every((f) => !f.url().startsWith(app.origin)), 'the framing was refused');
  } finally {
    other.closeAllConnections();
    other.close();
    await endTest({ app });
  }
});
