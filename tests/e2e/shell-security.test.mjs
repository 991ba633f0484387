// Access rules of the HTTP side, the single instance, the start of the browser, and the
// command line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startPhonaria, phonariaBinary, localhostLookup, waitFor } from './lib/harness.mjs';
import { request, tokenCookie } from './lib/session.mjs';

// A raw request, so that Host and Origin can be anything; sent to the loopback address.
function raw(origin, target, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(origin);
    const req = http.request({ host: '127.0.0.1', port: u.port, path: target, method, headers: { Host: u.host, ...headers } }, (res) => {
      let data = '';
      res.on('data', (d) => { data += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

test('the start address is good once and gives an HttpOnly, SameSite=Strict cookie of the program\'s own host', async () => {
  const app = await startPhonaria({ testHooks: true });
  try {
    const url = new URL(app.startAddress());
    // The program's pages have a host name of their own below localhost.
    assert.match(url.hostname, /^phonaria-[0-9a-f]{16}\.localhost$/);
    // No cookie: refused, even for the shell page and the document.
    for (const p of ['/', '/doc', '/events', '/web/shell.js', '/fs/list?path=/']) {
      assert.equal((await raw(app.origin, p)).status, 403, p);
    }
    // A wrong token is refused; the right one sets the session cookie once.
    assert.equal((await raw(app.origin, `/?token=${'0'.repeat(32)}`)).status, 403);
    const start = await raw(app.origin, `/?token=${app.token}`);
    assert.equal(start.status, 200);
    const setCookie = String(start.headers['set-cookie']);
    assert.match(setCookie, /^phonaria=[0-9a-f]{64}; Path=\/; HttpOnly; SameSite=Strict$/);
    // The session is not the start token: what a process list showed is worth nothing now.
    assert.ok(!setCookie.includes(app.token));
    // The answer leads on to the shell at an address without any token.
    assert.match(start.body, /<meta http-equiv="refresh" content="0;url=\/">/);
    assert.equal(start.headers['cache-control'], 'no-store');
    const cookie = setCookie.split(';')[0];
    assert.equal((await raw(app.origin, '/doc', { headers: { Cookie: cookie } })).status, 200);
    // The start token used a second time: refused, and it gives no cookie.
    const again = await raw(app.origin, `/?token=${app.token}`);
    assert.equal(again.status, 403);
    assert.equal(again.headers['set-cookie'], undefined);
    // A foreign Host is refused even with the cookie (DNS rebinding), and so is the loopback
    // address itself and plain localhost: the cookie belongs to the program's host alone.
    const port = url.port;
    for (const host of [`evil.example:${port}`, `127.0.0.1:${port}`, `localhost:${port}`, `[::1]:${port}`,
      `x${url.hostname}:${port}`, `${url.hostname}:${Number(port) + 1}`]) {
      assert.equal((await raw(app.origin, '/doc', { headers: { Cookie: cookie, Host: host } })).status, 403, host);
    }
    // The loopback address takes only a start address, and sends it on, unused, to the
    // program's host.
    const fresh = new URL(app.startAddress());
    const onward = await raw(app.origin, fresh.pathname + fresh.search, { headers: { Host: `127.0.0.1:${port}` } });
    assert.equal(onward.status, 302);
    assert.equal(onward.headers.location, fresh.href);
    assert.equal((await raw(app.origin, fresh.pathname + fresh.search)).status, 200, 'the token was not used up on the way');
    // State-changing requests need proof of the program's own origin.
    const nav = JSON.stringify({ address: 'about:blank/test/status=forged' });
    const json = { Cookie: cookie, 'Content-Type': 'application/json' };
    for (const [what, headers, expected] of [
      ['foreign Origin', { Origin: 'http://evil.example' }, 403],
      ['loopback Origin of the same port', { Origin: `http://127.0.0.1:${port}` }, 403],
      ['no Origin and no fetch metadata', {}, 403],
      ['a cross-site fetch', { 'Sec-Fetch-Site': 'cross-site', Origin: app.origin }, 403],
      ['a same-site fetch of another origin', { 'Sec-Fetch-Site': 'same-site' }, 403],
      ['a fetch the user started', { 'Sec-Fetch-Site': 'none' }, 403],
      ['the program\'s own Origin', { Origin: app.origin }, 200],
      ['a same-origin fetch', { 'Sec-Fetch-Site': 'same-origin' }, 200],
    ]) {
      const r = await raw(app.origin, '/nav', { method: 'POST', body: nav, headers: { ...json, ...headers } });
      assert.equal(r.status, expected, what);
    }
    // Files outside web/ and res/ are not served.
    assert.notEqual((await raw(app.origin, '/web/../app/main.cpp', { headers: { Cookie: cookie } })).status, 200);
    assert.notEqual((await raw(app.origin, '/res/%2e%2e/app/main.cpp', { headers: { Cookie: cookie } })).status, 200);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test('every answer carries the security headers; only the shell may frame the view', async () => {
  const app = await startPhonaria({ testHooks: true });
  try {
    const cookie = await tokenCookie(app);
    const nonce = /'nonce-([0-9a-f]{32})'/;
    for (const [target, framing] of [
      ['/', "'none'"], ['/doc', "'self'"], ['/web/shell.js', "'none'"], ['/frame.js', "'none'"],
      ['/label?a=about:blank/help/', "'none'"], ['/res/bitmap/bullet.png', "'none'"], ['/nowhere', "'none'"],
    ]) {
      const r = await raw(app.origin, target, { headers: { Cookie: cookie } });
      const csp = String(r.headers['content-security-policy']);
      assert.match(csp, new RegExp(`frame-ancestors ${framing}`), target);
      for (const directive of ["default-src 'self'", "object-src 'none'", "base-uri 'none'"]) assert.ok(csp.includes(directive), `${target}: ${csp}`);
      // Scripts: the program's own files and inline scripts with this run's nonce only.
      assert.match(csp, /script-src 'self' 'nonce-[0-9a-f]{32}'/, target);
      assert.ok(!/unsafe-inline[^;]*;/.test(/script-src[^;]*;/.exec(csp)[0]), `${target}: ${csp}`);
      assert.ok(!csp.includes('unsafe-eval'), target);
      assert.equal(r.headers['x-content-type-options'], 'nosniff', target);
      assert.equal(r.headers['referrer-policy'], 'no-referrer', target);
      assert.equal(r.headers['cross-origin-resource-policy'], 'same-origin', target);
    }
    // The refusals carry them too.
    const refused = await raw(app.origin, '/');
    assert.equal(refused.status, 403);
    assert.match(String(refused.headers['content-security-policy']), /frame-ancestors 'none'/);
    // The scripts of the view's document carry the nonce the policy names.
    const doc = await raw(app.origin, '/doc', { headers: { Cookie: cookie } });
    const wanted = nonce.exec(doc.headers['content-security-policy'])[1];
    for (const m of doc.body.matchAll(/<script[^>]*>/g)) assert.ok(m[0].includes(`nonce="${wanted}"`), m[0]);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test('listens on loopback only unless --listen says otherwise', async () => {
  const app = await startPhonaria({ listen: '127.0.0.1:0' });
  try {
    const port = new URL(app.origin).port;
    // The listening sockets as the system reports them (ss is a peer: iproute2).
    const ss = spawnSync('ss', ['-ltnH', `sport = :${port}`], { encoding: 'utf8' });
    assert.ok(!ss.error, 'the peer program ss is missing: install it with scripts/install-deps.sh (Debian package iproute2)');
    assert.equal(ss.status, 0, ss.stderr);
    const lines = ss.stdout.trim().split('\n').filter(Boolean);
    assert.ok(lines.length >= 1, 'phonaria listens on its port');
    for (const line of lines) assert.match(line, /127\.0\.0\.1:/);
    assert.match(app.address, /^http:\/\/phonaria-[0-9a-f]{16}\.localhost:\d+\/\?token=[0-9a-f]{32}$/);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test('a second start prints a new start address of the first copy and exits 0; --print-url too', async () => {
  const app = await startPhonaria({});
  try {
    const second = spawnSync(phonariaBinary, ['--no-browser', '--config', app.config, '--listen', '127.0.0.1:0'],
      { env: app.env, encoding: 'utf8', timeout: 30000 });
    assert.equal(second.status, 0, second.stderr);
    const address = second.stdout.trim();
    assert.equal(new URL(address).origin, app.origin);
    assert.notEqual(address, app.address);
    const printed = spawnSync(phonariaBinary, ['--print-url'], { env: app.env, encoding: 'utf8', timeout: 30000 });
    assert.equal(printed.status, 0, printed.stderr);
    assert.notEqual(printed.stdout.trim(), address);
    // Each is good once.
    for (const a of [address, printed.stdout.trim()]) {
      assert.match(await tokenCookie(app, a), /^phonaria=/);
      await assert.rejects(tokenCookie(app, a));
    }
    assert.equal(app.child.exitCode, null, 'the first copy keeps running');
  } finally {
    const result = await app.stop();
    assert.equal(result.code, 0, 'SIGTERM runs the normal exit sequence');
    app.cleanup();
  }
  // Without a running copy, --print-url says so.
  const none = spawnSync(phonariaBinary, ['--print-url'], { env: app.env, encoding: 'utf8', timeout: 30000 });
  assert.equal(none.status, 1);
  assert.match(none.stderr, /no copy of the program is running/);
});

// A stand-in for the desktop's opener: records its arguments and what the file it was given
// holds, the way another user of the machine would see them in the process list.
function fakeOpener(dir) {
  const bin = path.join(dir, 'bin');
  fs.mkdirSync(bin, { recursive: true });
  const log = path.join(dir, 'opener.log');
  fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$0 $*" >> '${log}'\n`, { mode: 0o755 });
  return { bin, log };
}

test('the browser is opened without the start token on any command line', async () => {
  const dir = fs.mkdtempSync(path.join(process.env.TMPDIR || '/tmp', 'phonaria-open-'));
  const opener = fakeOpener(dir);
  const app = await startPhonaria({ dir, openBrowser: true, env: { PATH: `${opener.bin}:${process.env.PATH}` } });
  try {
    const line = (await waitFor('the opener', () => fs.existsSync(opener.log) && fs.readFileSync(opener.log, 'utf8'))).trim();
    // The opener got a file of the user's private folder, not the address.
    assert.ok(!line.includes(app.token), line);
    assert.ok(!line.includes('token='), line);
    const m = /file:\/\/(\S+\.html)/.exec(line);
    assert.ok(m, line);
    const file = decodeURIComponent(m[1]);
    assert.equal(path.dirname(file), path.join(dir, 'run'));
    assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    // The file leads the browser on to the start address.
    assert.ok(fs.readFileSync(file, 'utf8').includes(`url=${app.address}`));
    // A browser opening the file as the desktop would gets in, once; the file is gone as soon
    // as it has served.
    const context = await (await app.browser()).newContext();
    const page = await context.newPage();
    await page.goto(`file://${file}`);
    await page.waitForFunction(() => window.__phonaria && window.__phonaria.state().loadedVersion > 0, null, { timeout: 20000 });
    assert.equal(new URL(page.url()).origin, app.origin);
    assert.equal(new URL(page.url()).search, '', 'the shell\'s address holds no token');
    await waitFor('the leading page removed', () => !fs.existsSync(file));
    assert.equal((await request(app.origin, new URL(app.address).pathname + new URL(app.address).search)).status, 403);
  } finally {
    await app.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the lock file is kept only in a folder of the user\'s own', async () => {
  const dir = fs.mkdtempSync(path.join(process.env.TMPDIR || '/tmp', 'phonaria-lock-'));
  const tmp = path.join(dir, 'tmp');
  fs.mkdirSync(tmp);
  // Without a runtime folder the program keeps its lock in the cache folder, never in the
  // shared temporary folder.
  let app = await startPhonaria({ dir, env: { XDG_RUNTIME_DIR: '', XDG_CACHE_HOME: '', TMPDIR: tmp } });
  try {
    const cache = path.join(app.home, '.cache', 'phonaria');
    assert.equal(fs.statSync(cache).mode & 0o777, 0o700);
    assert.equal(fs.statSync(path.join(cache, 'phonaria.lock')).mode & 0o777, 0o600);
    assert.deepEqual(fs.readdirSync(tmp).filter((n) => /phonaria/.test(n)), []);
  } finally {
    await app.stop();
  }
  // A runtime folder others may write in is not used; a link planted as the lock file is
  // not followed.
  const shared = path.join(dir, 'shared');
  fs.mkdirSync(shared, { mode: 0o777 });
  fs.chmodSync(shared, 0o777);
  const victim = path.join(dir, 'victim.txt');
  fs.writeFileSync(victim, 'keep');
  const runtime = path.join(dir, 'run');
  fs.rmSync(path.join(runtime, 'phonaria.lock'), { force: true });
  fs.symlinkSync(victim, path.join(runtime, 'phonaria.lock'));
  for (const env of [{ XDG_RUNTIME_DIR: shared, XDG_CACHE_HOME: '' }, { XDG_RUNTIME_DIR: runtime, XDG_CACHE_HOME: shared }]) {
    app = await startPhonaria({ dir, env });
    try {
      assert.deepEqual(fs.readdirSync(shared), [], JSON.stringify(env));
      assert.equal(fs.readFileSync(victim, 'utf8'), 'keep');
      if (env.XDG_CACHE_HOME) assert.match(app.stderr, /without the single-copy rule/);
    } finally {
      await app.stop();
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('bad options are refused', () => {
  const r = spawnSync(phonariaBinary, ['--bogus'], { encoding: 'utf8', env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  assert.equal(r.status, 2);
  assert.match(r.stderr, /usage: phonaria/);
});

// Keeps the import used where the helper is only needed by Node's own requests.
void localhostLookup;
