// Access rules of the HTTP side, the single instance, and the command line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startPhonaria, phonariaBinary } from './lib/harness.mjs';

// A raw request, so that Host and Origin can be anything.
function request(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = http.request({ host: u.hostname, port: u.port, path: u.pathname + u.search, method, headers }, (res) => {
      let data = '';
      res.on('data', (d) => { data += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

test('token cookie, Host and Origin checks', async () => {
  const app = await startPhonaria({ testHooks: true });
  try {
    const port = new URL(app.origin).port;
    const cookie = `phonaria_${port}=${app.token}`;
    // No cookie: refused, even for the shell page and the document.
    for (const p of ['/', '/doc', '/events', '/web/shell.js', '/fs/list?path=/']) {
      assert.equal((await request(app.origin + p)).status, 403, p);
    }
    // A wrong token is refused; the right one sets an HttpOnly, SameSite=Strict cookie.
    assert.equal((await request(`${app.origin}/?token=${'0'.repeat(32)}`)).status, 403);
    const start = await request(app.address);
    assert.equal(start.status, 302);
    assert.match(String(start.headers['set-cookie']), new RegExp(`${cookie}; Path=/; HttpOnly; SameSite=Strict`));
    assert.equal((await request(app.origin + '/doc', { headers: { Cookie: cookie } })).status, 200);
    assert.equal((await request(app.origin + '/doc', { headers: { Cookie: `phonaria_${port}=x${app.token}` } })).status, 403);
    // A foreign Host is refused even with the cookie (DNS rebinding).
    assert.equal((await request(app.origin + '/doc', { headers: { Cookie: cookie, Host: `evil.example:${port}` } })).status, 403);
    assert.equal((await request(app.origin + '/doc', { headers: { Cookie: cookie, Host: `localhost:${port}` } })).status, 200);
    // State-changing requests with a foreign Origin are refused.
    const nav = JSON.stringify({ address: 'about:blank/test/status=forged' });
    const forged = await request(app.origin + '/nav', { method: 'POST', body: nav,
      headers: { Cookie: cookie, Origin: 'http://evil.example', 'Content-Type': 'application/json' } });
    assert.equal(forged.status, 403);
    const own = await request(app.origin + '/nav', { method: 'POST', body: nav,
      headers: { Cookie: cookie, Origin: app.origin, 'Content-Type': 'application/json' } });
    assert.equal(own.status, 200);
    // Files outside web/ and res/ are not served.
    assert.notEqual((await request(app.origin + '/web/../app/main.cpp', { headers: { Cookie: cookie } })).status, 200);
    assert.notEqual((await request(app.origin + '/res/%2e%2e/app/main.cpp', { headers: { Cookie: cookie } })).status, 200);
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
    assert.match(app.address, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test('a second start prints the first one\'s address and exits 0', async () => {
  const app = await startPhonaria({});
  try {
    const env = { ...process.env, HOME: app.home, XDG_CONFIG_HOME: path.join(app.home, '.config'),
      XDG_RUNTIME_DIR: path.join(app.dir, 'run'), TMPDIR: path.join(app.dir, 'tmp'), ASAN_OPTIONS: 'detect_leaks=0' };
    const second = spawnSync(phonariaBinary, ['--no-browser', '--config', app.config, '--listen', '127.0.0.1:0'],
      { env, encoding: 'utf8', timeout: 30000 });
    assert.equal(second.status, 0);
    assert.equal(second.stdout.trim(), app.address);
    assert.equal(app.child.exitCode, null, 'the first copy keeps running');
  } finally {
    const result = await app.stop();
    assert.equal(result.code, 0, 'SIGTERM runs the normal exit sequence');
    app.cleanup();
  }
});

test('bad options are refused', () => {
  const r = spawnSync(phonariaBinary, ['--bogus'], { encoding: 'utf8', env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  assert.equal(r.status, 2);
  assert.match(r.stderr, /usage: phonaria/);
});
