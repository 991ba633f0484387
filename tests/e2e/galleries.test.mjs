// The web galleries of the pictures and ringtones pages against a local stand-in for their
// sites (lib/gallery-server.mjs) and a simulated S55: the maker's gallery paged forward and
// back with its lines as text, a picture of it sent to the phone, another site's menu and a
// page of it downloaded twice, redirects that stay on the site or are refused, an answer
// that is no picture, the download budget, and a gallery ringtone played. Each test has its
// own sites, phone and program.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, paneText, waitForPane, makeTempDir, openPage, waitFor, answerFolderPicker,
  endTest,
} from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';
import { startGalleryServer, startLoopbackService } from './lib/gallery-server.mjs';

let work;
let sim;
let sites;
let app;
let page;
let internal;

const view = () => viewFrame(page);

afterEach(async () => {
  await endTest({ app, peers: [sim, sites, internal], work });
  app = sim = sites = internal = work = null;
});

// The sites, a phone and the program on page `pageIndex` (2 pictures, 3 ringtones), with
// further [Gallery] settings `gallery`.
async function launch(pageIndex, caption, gallery = {}) {
  work = makeTempDir('galleries-e2e-');
  sites = await startGalleryServer();
  sim = await startPhonesim(work);
  app = await startPhonaria({
    settings: { Settings: { Port: 1, COM1: sim.device, Page: pageIndex }, Gallery: { ...sites.settings(), ...gallery } },
  });
  page = await openPage(app, caption);
}

async function click(text) {
  await dispatched(page, () => view().locator('a', { hasText: text }).first().click(), { timeout: 60000 });
}

async function bodyText() {
  return view().locator('body').innerText();
}

const cells = () => view().locator('td[width="101"]');

// Opens 新浪's "西门子-待机图片" (two pictures, s2a.gif and s2b.gif) through the site's menu.
async function openSinaCategory() {
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '新浪' }).click();
    const menu = page.locator('.popupmenu[data-kind="menu"]');
    await menu.waitFor();
    await menu.locator('.item', { hasText: '西门子-待机图片' }).first().click();
  }, { timeout: 60000 });
}

// Downloads the page shown into a new folder under the work folder; waits for the status
// bar to show `expected`; returns the files in the category's folder.
async function downloadPage(expected) {
  const folder = path.join(work, 'downloads');
  fs.mkdirSync(folder, { recursive: true });
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '下载本页图片' }).click();
    await answerFolderPicker(page, folder);
  }, { timeout: 60000 });
  // On a time-out, what the status bar shows instead.
  await waitForPane(page, 'work', expected, 60000)
    .catch(async () => assert.fail(`the status bar shows "${await paneText(page, 'work')}", not "${expected}"`));
  const site = path.join(folder, '新浪-西门子-待机图片');
  return fs.existsSync(site) ? fs.readdirSync(site).sort() : [];
}

const SINA_LISTING = '/cgi-bin/sms/smspic.cgi?' + 'sp' + 'ec=6&type=0&sort=4&page=1';

test("the maker's gallery pages forward and back, shows its lines as text and sends a picture", async () => {
  await launch(2, '图片');
  await click('主站');
  assert.equal(await cells().count(), 3);
  const text = await bodyText();
  assert.match(text, /第1\/2页/);
  assert.match(text, /主站-图片，共5张，当前页3张/);
  // Title, author and note; the hostile entry's markup shows as text.
  assert.ok(text.includes('星空'));
  assert.ok(text.includes('<script>alert(1)</script>'));
  assert.ok(text.includes('<img src=x onerror=alert(2)>'));
  assert.equal(await view().locator('script:has-text("alert")').count(), 0);
  assert.equal(await view().locator('img[onerror]').count(), 0);
  // Mail links only where an address is given; the author "c" is plain.
  const mails = await view().locator('a[href^="mailto:"]').evaluateAll((links) => links.map((a) => [a.getAttribute('href'), a.textContent]));
  assert.deepEqual(mails, [['mailto:ming@mail.example', '小明'], [`mailto:a"b'@mail.example`, '<b>x</b>']]);
  // The upload page opens in a new window instead of the download links.
  const upload = view().locator('a', { hasText: '我有好的图片愿意和大家分享' });
  assert.equal(await upload.getAttribute('href'), sites.base + '/vextra/upload.asp?type=logo');
  assert.equal(await upload.getAttribute('target'), '_blank');
  assert.equal(await view().locator('a', { hasText: '下载本页图片' }).count(), 0);

  await click('下页');
  assert.match(await bodyText(), /第2\/2页/);
  assert.equal(await cells().count(), 1);
  assert.ok((await bodyText()).includes('page two'));
  await click('上页');
  assert.match(await bodyText(), /第1\/2页/);
  assert.equal(await cells().count(), 3);

  // The first picture, its Chinese name requested escaped, reaches the standby picture as BMP.
  await dispatched(page, () => cells().first().locator('a[href^="/logo/write="]').click(), { timeout: 60000 });
  await waitForPane(page, 'work', '保存图片成功', 60000);
  const sent = await waitFor('bmp-0', () => sim.object('bmp', 0));
  assert.equal(sent.subarray(0, 2).toString('latin1'), 'BM');
  assert.equal(sent.readInt32LE(18), 1);
  assert.ok(sites.requested.includes('/vextra/logo/%D0%C7%BF%D5.gif'));
});

test("a site's menu opens its category, whose page is downloaded into the site folder, then ignored", async () => {
  await launch(2, '图片');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '新浪' }).click();
    const menu = page.locator('.popupmenu[data-kind="menu"]');
    await menu.waitFor();
    assert.deepEqual(await menu.locator(':scope > .item, :scope > .sep').evaluateAll((items) => items.map((i) => i.dataset.text ?? '-')),
      ['西门子-待机图片', '西门子-屏保', '-', '诺基亚-大待机图片', '诺基亚-经典大图', '诺基亚-手机屏保']);
    await menu.locator('.item', { hasText: '西门子-待机图片' }).first().click();
  }, { timeout: 60000 });
  assert.equal(await cells().count(), 2);
  assert.match(await bodyText(), /新浪-西门子-待机图片，共25张，当前页2张/);
  assert.match(await bodyText(), /第1\/3页/);
  assert.equal(await view().locator('a', { hasText: '下载全部新浪-西门子-待机图片' }).count(), 1);

  const folder = path.join(work, 'downloads');
  fs.mkdirSync(folder);
  for (const expected of ['总计2张(下载:2 忽略:0 错误:0)', '总计2张(下载:0 忽略:2 错误:0)']) {
    await dispatched(page, async () => {
      await view().locator('a', { hasText: '下载本页图片' }).click();
      await answerFolderPicker(page, folder);
    }, { timeout: 60000 });
    await waitForPane(page, 'work', expected, 60000);
  }
  const site = path.join(folder, '新浪-西门子-待机图片');
  assert.deepEqual(fs.readdirSync(site).sort(), ['s2a.gif', 's2b.gif']);
  assert.equal(fs.readFileSync(path.join(site, 's2a.gif')).subarray(0, 6).toString('latin1'), 'GIF89a');
});

test("redirects are followed within the site only: a service on another loopback port and another host are never reached", async () => {
  internal = await startLoopbackService();
  await launch(2, '图片');
  // The listing moved within the site: followed.
  sites.redirect(SINA_LISTING, `${sites.base}/moved/smspic.cgi`);
  sites.route('/moved/smspic.cgi', (req, res, serveAs) => serveAs(SINA_LISTING));
  // One picture leads to the service on another port, the other to the same server under
  // another host name.
  sites.redirect('/sms/siemenslogo/s2a.gif', `http://127.0.0.1:${internal.port}/status`);
  const port = new URL(sites.base).port;
  sites.redirect('/sms/siemenslogo/s2b.gif', `http://localhost:${port}/sms/siemenslogo/elsewhere.gif`);

  await openSinaCategory();
  assert.equal(await cells().count(), 2);
  assert.ok(sites.requested.includes('/moved/smspic.cgi'));
  assert.deepEqual(await downloadPage('总计2张(下载:0 忽略:0 错误:2)'), []);
  assert.equal(internal.connections, 0);
  assert.ok(!sites.requested.includes('/sms/siemenslogo/elsewhere.gif'));
});

test('a picture whose bytes are no picture is not saved', async () => {
  await launch(2, '图片');
  sites.route('/sms/siemenslogo/s2b.gif', (req, res) => {
    const body = Buffer.from('<html>internal status</html>');
    res.writeHead(200, { 'Content-Type': 'image/gif', 'Content-Length': body.length });
    res.end(body);
  });
  await openSinaCategory();
  assert.deepEqual(await downloadPage('总计2张(下载:1 忽略:0 错误:1)'), ['s2a.gif']);
});

test('a download stops at the budget of its files and says so', async () => {
  await launch(2, '图片', { DownloadBudgetFiles: 1 });
  await openSinaCategory();
  assert.deepEqual(await downloadPage('已达到下载上限(1张)，下载已停止，总计1张(下载:1 忽略:0 错误:0)'), ['s2a.gif']);
});

test('a gallery ringtone of another site pages and plays in the player', async () => {
  await launch(3, '铃声');
  await click('TOM');
  assert.match(await bodyText(), /第1\/2页/);
  const numbers = await view().locator('table.BodyText tr td:first-child').allInnerTexts();
  assert.deepEqual(numbers.slice(-2), ['4001', '4002']);
  assert.equal(await view().locator('a', { hasText: '下载全部TOM铃声' }).count(), 1);
  await click('下页');
  assert.ok((await bodyText()).includes('Song F'));
  await click('上页');

  await dispatched(page, () => view().locator('a', { hasText: '试听' }).first().click(), { timeout: 60000 });
  await page.waitForFunction(() => {
    const audio = document.querySelector('#view').contentDocument.querySelector('#player_audio');
    return audio && audio.readyState >= 1 && audio.duration > 0;
  }, null, { timeout: 60000 });
  const name = await view().locator('#media_name').textContent();
  assert.equal(name, 'Song D');
  assert.ok(sites.requested.includes('/ring/4001.mid'));
});
