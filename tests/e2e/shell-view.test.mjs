// The view: how a new document reaches it (a fresh frame, written in one go) and what the
// page keeps doing there, and the HTTP answers it is built from.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startPhonaria, viewFrame, navigate, waitIdle, localhostLookup } from './lib/harness.mjs';
import { tokenCookie, fetchForRoute } from './lib/session.mjs';

let app;
let page;
let cookie;

before(async () => {
  app = await startPhonaria({ testHooks: true, settings: { Settings: { Page: 0 } } });
  page = await app.openShell();
  cookie = await tokenCookie(app);
});

after(async () => {
  if (app) {
    await app.stop();
    app.cleanup();
  }
});

// A raw request with the token cookie; the body as bytes.
function get(pathname, headers = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(app.origin + pathname);
    const req = http.request({ host: u.hostname, port: u.port, path: u.pathname + u.search, headers: { Cookie: cookie, ...headers }, lookup: localhostLookup }, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

// Shows the list page of `rows` rows and waits until its numbered end mark is in the view.
async function showRows(rows) {
  const before = Number(await page.evaluate(() => document.querySelector('#view').contentDocument.getElementById('end')?.textContent ?? 0));
  await navigate(page, `about:blank/test/rows=${rows}`);
  await viewFrame(page).locator('#end', { hasText: String(before + 1) }).waitFor();
  await waitIdle(page);
}

test('every new document gets a clean window: nothing of the page before is left', async () => {
  await navigate(page, 'about:blank/test/script');
  await viewFrame(page).locator('#out', { hasText: 'hello 中文 二' }).waitFor();
  const before = await page.evaluate(() => window.__phonaria.state().loadedVersion);
  await navigate(page, 'about:blank/help/version');
  await page.waitForFunction((v) => window.__phonaria.state().loadedVersion > v, before);
  assert.deepEqual(await page.evaluate(() => {
    const frames = [...document.querySelectorAll('#client iframe')];
    return {
      views: frames.filter((f) => !f.hidden).map((f) => f.id),
      oldFunction: typeof document.querySelector('#view').contentWindow.hello,
      address: document.querySelector('#view').contentWindow.location.pathname,
    };
  }), { views: ['view'], oldFunction: 'undefined', address: '/doc' });
  // The frame is named as before: the view's own links and scripts can address it.
  assert.equal(page.frame({ name: 'view' }).url(), await page.evaluate(() => document.querySelector('#view').contentWindow.location.href));
});

test('a redrawn page restores its scroll position with its own script, and its load handler runs', async () => {
  await showRows(300);
  await viewFrame(page).locator('#end.loaded').waitFor();
  await page.evaluate(() => { document.querySelector('#view').contentDocument.scrollingElement.scrollTop = 1500; });
  await showRows(300);
  await viewFrame(page).locator('#end.loaded').waitFor();
  await page.waitForFunction(() => document.querySelector('#view').contentDocument.scrollingElement.scrollTop === 1500);
});

test('links of a new document are taken over before its pictures have loaded', async () => {
  // A shell of its own whose pictures are slow to come and never kept: the shell must not
  // wait for them to take over the view's links.
  const context = await (await app.browser()).newContext();
  try {
    await context.route('**/res/bitmap/**', async (route) => {
      const response = await fetchForRoute(route);
      await new Promise((r) => setTimeout(r, 1500));
      await route.fulfill({ status: response.status, headers: { ...response.headers, 'cache-control': 'no-store' }, body: response.body });
    });
    const slow = await context.newPage();
    // The start address leads on to the shell.
    await slow.goto(app.startAddress());
    await slow.waitForFunction(() => window.__phonaria && window.__phonaria.state().loadedVersion > 0, null, { timeout: 20000 });
    await navigate(slow, 'about:blank/test/rows=5');
    await viewFrame(slow).locator('#end').waitFor();
    assert.equal(await viewFrame(slow).locator('#end.loaded').count(), 0, 'the page has not loaded yet');
    await viewFrame(slow).locator('a', { hasText: '联系人 <3> & 公司' }).click();
    await slow.waitForFunction(() => window.__phonaria.state().status === '3');
    // The view still shows the program's page, not one loaded by the link's address.
    assert.equal(await slow.evaluate(() => document.querySelector('#view').contentWindow.location.pathname), '/doc');
    await viewFrame(slow).locator('#end.loaded').waitFor();
  } finally {
    await context.close();
  }
});

test('shell files and pictures carry tags and answer an unchanged copy with 304; pictures are kept', async () => {
  for (const [pathname, keep] of [['/web/shell.js', 'no-cache'], ['/res/bitmap/phone.png', 'max-age=3600']]) {
    const first = await get(pathname);
    assert.equal(first.status, 200, pathname);
    assert.match(first.headers.etag, /^"[0-9a-f]+-[0-9a-f]+"$/, pathname);
    assert.equal(first.headers['cache-control'], keep, pathname);
    const again = await get(pathname, { 'If-None-Match': first.headers.etag });
    assert.equal(again.status, 304, pathname);
    assert.equal(again.body.length, 0, pathname);
    assert.equal((await get(pathname, { 'If-None-Match': '"0-0"' })).status, 200, pathname);
  }
});

test('the document names its version and no answer is compressed', async () => {
  await showRows(50);
  const version = await page.evaluate(() => window.__phonaria.state().loadedVersion);
  const doc = await get('/doc', { 'Accept-Encoding': 'gzip, deflate, br' });
  assert.equal(doc.status, 200);
  assert.equal(doc.headers['x-doc-version'], String(version));
  assert.equal(doc.headers['content-encoding'], undefined);
  assert.match(new TextDecoder('gb18030').decode(doc.body), /联系人 &lt;49&gt; &amp; 公司/);
  const script = await get('/web/shell.js', { 'Accept-Encoding': 'br' });
  assert.equal(script.headers['content-encoding'], undefined);
  assert.match(script.body.toString('utf8'), /^\/\/ The shell page/);
});
