// The help page in the browser: the version page and its links, fragments fetched from a
// local stand-in for the maker's server, the failure notice when that server is down, and
// a hostile fragment that must not run or reach the program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startPhonaria, viewFrame, navigate, waitForPane, waitIdle, dispatched } from './lib/harness.mjs';

const TIMEOUT = 120000;

const FRAGMENTS = {
  version: '<font color="#FF0000">最新版本 1.85</font>\r\n<br>\r\n请访问主页下载\n',
  faq: '<b>常见问题一</b>',
  link: '<a href="http://links.example/">朋友的网站</a>',
  news: [
    '<b id="news">新闻正文</b>',
    '<script>window.top.__pwned = "script";</script>',
    '<img src="x" onerror="window.top.__pwned = \'onerror\'">',
    '<b onmouseover="window.top.__pwned = \'event\'">悬停</b>',
    '<a href="javascript:window.top.__pwned = \'link\'">脚本链接</a>',
    '<a href="/explorer/format">格式化</a>',
    '<a href="http://127.0.0.1:1/sms/delete=1">本机地址</a>',
    '<a href="http://news.example/more">更多</a>',
    '<form action="/info/setport" method="post"><input name="EXT" value="1"><button>提交</button></form>',
    '<iframe src="/explorer/format"></iframe>',
    '<meta http-equiv="refresh" content="0;url=/sms/read=mobile">',
    '</td></tr></table><b>之后</b>',
  ].join('\r\n'),
};

let server;
const sockets = new Set();
const requests = [];
let app;
let page;

async function viewDocument() {
  const handle = await page.locator('#view').elementHandle();
  return handle.contentFrame();
}

async function clickLink(text) {
  await viewFrame(page).locator('a', { hasText: text }).first().click();
}

// Every test starts from the version page, whatever the one before left shown.
async function showVersionPage() {
  await waitIdle(page);
  await dispatched(page, () => navigate(page, 'about:blank/help/version'));
  await viewFrame(page).locator('td', { hasText: /^1\.84 \(2009\/09\/28\)$/ }).waitFor({ timeout: 30000 });
}

before(async () => {
  server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://stand-in');
    requests.push(url.pathname + url.search);
    const body = url.pathname === '/vextra/check.asp' ? FRAGMENTS[url.searchParams.get('check')] : undefined;
    if (body === undefined) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(body);
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const server_address = `http://127.0.0.1:${server.address().port}`;
  app = await startPhonaria({
    settings: {
      Help: {
        Server: server_address,
        HomePage: 'http://home.example/',
        ForumPage: 'http://forum.example/bbs/',
        GuestbookPage: 'http://home.example/vextra/guestbook',
      },
    },
  });
  page = await app.openShell();
}, { timeout: TIMEOUT });

after(async () => {
  for (const s of sockets) s.destroy();
  server?.close();
  if (app) {
    await app.stop();
    app.cleanup();
  }
});

test('the version page shows the version and the function list with working links', { timeout: TIMEOUT }, async () => {
  await navigate(page, 'about:blank/help/version');
  const frame = viewFrame(page);
  await frame.locator('td', { hasText: /^1\.84 \(2009\/09\/28\)$/ }).waitFor({ timeout: 30000 });
  const functions = {
    '/info/help': '查看手机的基本信息。',
    '/sms/help': '管理/备份和发送手机短消息。',
    '/logo/help': '管理手机待机图片/屏幕保护。',
    '/vcard/help=1': '管理手机通讯录/电话簿',
    '/vcalendar/help=1': '管理手机日程',
    '/ringtone/help=1': '铃声下载和发送到手机',
    '/ebook/help=1': '制作、阅读，上传电子书',
  };
  for (const [href, text] of Object.entries(functions)) {
    assert.equal(await frame.locator(`a[href="${href}"]`).textContent(), text);
  }
  await frame.locator('font', { hasText: '管理手机文件、格式化。' }).waitFor();
  // The maker's pages are the configured outside addresses and open in a new window.
  for (const [text, href] of [['主页', 'http://home.example/'], ['论坛', 'http://forum.example/bbs/'],
    ['留言版', 'http://home.example/vextra/guestbook']]) {
    const link = frame.locator('a', { hasText: text });
    assert.equal(await link.getAttribute('href'), href);
    assert.equal(await link.getAttribute('target'), '_blank');
  }
  // A function link reaches its page.
  await clickLink('查看手机的基本信息。');
  await page.waitForFunction(() => window.__phonaria.state().page === 0, null, { timeout: 30000 });
  await waitIdle(page);
  await navigate(page, 'about:blank/help/version');
  await frame.locator('td', { hasText: /^1\.84 \(2009\/09\/28\)$/ }).waitFor({ timeout: 30000 });
});

test('a fetched fragment replaces the version page until the version link', { timeout: TIMEOUT }, async () => {
  await showVersionPage();
  const frame = viewFrame(page);
  await clickLink('检查最新版本');
  await frame.locator('font', { hasText: '最新版本 1.85' }).waitFor({ timeout: 30000 });
  assert.ok(requests.includes('/vextra/check.asp?check=version&version=1.84'), requests.join('\n'));
  // The lines are joined without separators.
  assert.match(await frame.locator('body').innerHTML(), /最新版本 1\.85<\/font><br>请访问主页下载/);
  assert.equal(await frame.locator('text=1.84 (2009/09/28)').count(), 0);

  // The toolbar's help button (empty command) shows the fetched content again, in a new document.
  await waitIdle(page);
  const before = await page.evaluate(() => window.__phonaria.state().loadedVersion);
  await dispatched(page, () => navigate(page, 'about:blank/help/'));
  assert.ok(await page.evaluate(() => window.__phonaria.state().loadedVersion) > before, 'the page was drawn again');
  await frame.locator('font', { hasText: '最新版本 1.85' }).waitFor({ timeout: 30000 });

  await clickLink('版本说明');
  await frame.locator('td', { hasText: /^1\.84 \(2009\/09\/28\)$/ }).waitFor({ timeout: 30000 });

  await clickLink('友情链接');
  const outside = frame.locator('a', { hasText: '朋友的网站' });
  await outside.waitFor({ timeout: 30000 });
  assert.equal(await outside.getAttribute('target'), '_blank');
});

test('a hostile fragment runs nothing and cannot reach the program', { timeout: TIMEOUT }, async () => {
  await showVersionPage();
  await clickLink('最新消息');
  const frame = viewFrame(page);
  await frame.locator('#news, b', { hasText: '新闻正文' }).first().waitFor({ timeout: 30000 });
  await waitIdle(page);
  const doc = await viewDocument();
  const report = await doc.evaluate(() => {
    const events = [];
    for (const el of document.querySelectorAll('*')) {
      for (const attr of el.attributes) if (/^on/i.test(attr.name)) events.push(`${el.tagName} ${attr.name}`);
    }
    return {
      scripts: [...document.scripts].map((s) => s.textContent),
      events,
      hrefs: [...document.querySelectorAll('a')].map((a) => a.getAttribute('href')),
      forms: document.forms.length,
      frames: document.querySelectorAll('iframe, frame, object, embed, base, meta[http-equiv="refresh" i]').length,
      text: document.body.innerText,
    };
  });
  // Only the page's own picture-sizing function is script.
  assert.deepEqual(report.scripts, ['function imageLoaded(img){img.width = 140;img.height = 40;}']);
  assert.deepEqual(report.events, []);
  assert.equal(report.forms, 0);
  assert.equal(report.frames, 0);
  for (const href of report.hrefs.filter((h) => h !== null)) {
    assert.ok(href.startsWith('/help/') || /^http:\/\/(home|forum|news)\.example\//.test(href), href);
  }
  assert.ok(report.hrefs.includes('http://news.example/more'));
  assert.match(report.text, /之后/);

  // Hovering and clicking send nothing to the program: a refused address sent after them is
  // the only one it processes. By then every picture has loaded or failed.
  const sent = await page.evaluate(() => window.__phonaria.state().dispatched);
  await frame.locator('b', { hasText: '悬停' }).hover();
  await frame.locator('a', { hasText: '脚本链接' }).click();
  await frame.locator('a', { hasText: '格式化' }).click();
  await dispatched(page, () => navigate(page, 'about:blank/help/versionx'));
  assert.equal(await page.evaluate(() => window.__phonaria.state().dispatched), sent + 1);
  await doc.waitForFunction(() => [...document.images].every((img) => img.complete));
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), 8);
  await frame.locator('#news, b', { hasText: '新闻正文' }).first().waitFor();
});

test('with the server down the page says the network cannot be reached', { timeout: TIMEOUT }, async () => {
  for (const s of sockets) s.destroy();
  await new Promise((resolve) => server.close(resolve));
  await showVersionPage();
  await clickLink('常见问题');
  const frame = viewFrame(page);
  await frame.locator('font[color="#808080"]', { hasText: '无法连接到网络' }).waitFor({ timeout: 60000 });
  await waitForPane(page, 'work', '连接网络失败', 30000);
  assert.equal(await frame.locator('text=常见问题一').count(), 0);
});
