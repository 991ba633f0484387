// The pictures page against a simulated S55: a local folder paged in the grid, pictures
// converted and sent to the phone's slots and folder, slots read back and deleted, and the
// local addresses the page's pictures are served at. Each test has a phone of its own (a
// fresh demo image, written back as it changes) and a program of its own.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, navigate, paneText, waitForPane, makeTempDir, openPage, waitFor, answerFolderPicker,
  endTest,
} from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';
import { request } from './lib/session.mjs';

let work;
let sim;
let app;
let page;

const view = () => viewFrame(page);

afterEach(async () => {
  await endTest({ app, peers: [sim], work });
  app = sim = work = null;
});

// A phone (its image prepared by `prepare`) and the program on the pictures page.
async function launch(prepare = () => {}) {
  work = makeTempDir('pictures-e2e-');
  sim = await startPhonesim(work, { prepare });
  app = await startPhonaria({ settings: { Settings: { Port: 1, COM1: sim.device, Page: 2 } } });
  page = await openPage(app, '图片');
}

// Pictures made by ImageMagick: a two-frame GIF (red, then yellow), a palette PNG (blue)
// and a palette BMP (green), each of its own size.
function makePictures(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const convert = (...args) => execFileSync('convert', args);
  convert('-size', '6x4', 'xc:red', '-size', '6x4', 'xc:yellow', '-loop', '0', path.join(folder, 'sun.gif'));
  convert('-size', '7x2', 'xc:blue', '-type', 'palette', 'PNG8:' + path.join(folder, 'sea.png'));
  convert('-size', '5x3', 'xc:lime', '-type', 'palette', 'BMP3:' + path.join(folder, 'leaf.bmp'));
}

// The size and the colour of the first pixel of a palette BMP.
function bmpLook(bytes) {
  assert.equal(bytes.subarray(0, 2).toString('latin1'), 'BM');
  const width = bytes.readInt32LE(18);
  const height = Math.abs(bytes.readInt32LE(22));
  const depth = bytes.readUInt16LE(28);
  const first = bytes[bytes.readUInt32LE(10)];
  const index = depth === 8 ? first : depth === 4 ? first >> 4 : first >> 7;
  const entry = 14 + bytes.readUInt32LE(14) + 4 * index;
  return { width, height, rgb: [bytes[entry + 2], bytes[entry + 1], bytes[entry]] };
}

async function chooseFolder(folder) {
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '本地' }).click();
    await answerFolderPicker(page, folder);
  });
}

async function click(text) {
  await dispatched(page, () => view().locator('a', { hasText: text }).first().click(), { timeout: 60000 });
}

// Sends the picture of the grid cell whose address ends in the file `name`.
async function send(name) {
  await dispatched(page, () => view().locator(`a[href$="%2F${encodeURIComponent(name)}"]`).first().click(),
    { timeout: 60000 });
}

async function bodyText() {
  return view().locator('body').innerText();
}

test('a local folder pages by 20 and its GIF, PNG and BMP reach the standby picture as BMP', async () => {
  await launch();
  const folder = path.join(work, 'pictures');
  makePictures(folder);
  // 42 more BMP files: 45 pictures, the three made ones last on page 3.
  for (let i = 0; i < 42; ++i) fs.copyFileSync(path.join(folder, 'leaf.bmp'), path.join(folder, `f${String(i).padStart(2, '0')}.bmp`));
  await chooseFolder(folder);
  assert.match(await bodyText(), /第1\/3页/);
  assert.equal(await view().locator('td[width="101"] img').count(), 20);
  await click('末页');
  assert.match(await bodyText(), /第3\/3页/);
  const cells = view().locator('td[width="101"] img');
  assert.equal(await cells.count(), 5);
  // Past the last page nothing happens.
  const before = await page.evaluate(() => window.__phonaria.state().loadedVersion);
  await dispatched(page, () => navigate(page, 'about:blank/logo/page=next'));
  assert.equal(await page.evaluate(() => window.__phonaria.state().loadedVersion), before);
  // The grid's pictures load from their local addresses.
  await page.waitForFunction(() => [...document.querySelector('#view').contentDocument.querySelectorAll('td[width="101"] img')]
    .every((img) => img.complete && img.naturalWidth > 0));

  const expected = { 'sun.gif': { width: 6, height: 4, rgb: [255, 0, 0] }, 'sea.png': { width: 7, height: 2, rgb: [0, 0, 255] },
    'leaf.bmp': { width: 5, height: 3, rgb: [0, 255, 0] } };
  for (const [name, look] of Object.entries(expected)) {
    const earlier = sim.object('bmp', 0);
    await send(name);
    await waitForPane(page, 'work', '保存图片成功', 60000);
    const sent = await waitFor('bmp-0', () => { const b = sim.object('bmp', 0); return b && !b.equals(earlier) ? b : null; });
    assert.deepEqual(bmpLook(sent), look, name);
    if (name === 'leaf.bmp') assert.ok(sent.equals(fs.readFileSync(path.join(folder, name))));
    // The left column shows what was sent, fetched anew.
    const shown = await page.evaluate(async () => {
      const img = document.querySelector('#view').contentDocument.querySelector('p[align="center"] img');
      const res = await fetch(img.getAttribute('src'));
      return { type: res.headers.get('content-type'), bytes: [...new Uint8Array(await res.arrayBuffer())] };
    });
    assert.equal(shown.type, 'image/bmp');
    assert.ok(Buffer.from(shown.bytes).equals(sent), name);
    assert.ok(fs.readFileSync(path.join(app.systemFolder, 'Logo', '0.logo')).equals(sent));
  }
});

test('pictures sent to the folder land in \\Bitmap under their title, which stays inside it', async () => {
  await launch((image) => fs.writeFileSync(path.join(image, 'files', 'Bitmap', '<u>bold.bmp'), 'BM'));
  const folder = path.join(work, 'pictures');
  makePictures(folder);
  fs.renameSync(path.join(folder, 'sun.gif'), path.join(folder, 'a%5Cb.gif'));
  await chooseFolder(folder);
  await click('文件夹');
  // Names from the phone are shown as text.
  assert.ok((await bodyText()).includes('<u>bold.bmp'));
  assert.equal(await view().locator('u').count(), 0);
  await send('a%5Cb.gif');
  await waitForPane(page, 'work', '保存图片成功', 60000);
  const landed = await waitFor('a_b.bmp', () => sim.file('Bitmap/a_b.bmp'));
  assert.deepEqual(bmpLook(landed), { width: 6, height: 4, rgb: [255, 0, 0] });
  assert.ok((await bodyText()).includes('a_b.bmp'));
  await send('sea.png');
  await waitForPane(page, 'work', '保存图片成功', 60000);
  await waitFor('sea.bmp', () => sim.file('Bitmap/sea.bmp'));
  assert.match(await bodyText(), /共有5张图片/);
});

test('an absent screen saver shows the placeholder; delete removes the standby picture and its cache', async () => {
  await launch((image) => fs.rmSync(path.join(image, 'objects', 'bmp-2.bmp')));
  await click('屏幕保护');
  await click('刷新');
  assert.equal(await paneText(page, 'work'), '没有图片');
  assert.equal(await view().locator('img[src*="/res/bitmap/picture-placeholder.png"]').count(), 1);
  assert.equal(await view().locator('a', { hasText: '保存' }).count(), 0);
  assert.equal(await view().locator('a', { hasText: '删除' }).count(), 0);

  await click('待机画面');
  await click('刷新');
  assert.equal(await paneText(page, 'work'), '读取图片成功');
  const cache = path.join(app.systemFolder, 'Logo', '0.logo');
  assert.ok(fs.readFileSync(cache).equals(sim.object('bmp', 0)));
  await click('删除');
  assert.equal(await paneText(page, 'work'), '删除图片成功');
  await waitFor('bmp-0 gone', () => sim.object('bmp', 0) === null);
  assert.equal(fs.existsSync(cache), false);
  assert.equal(await view().locator('img[src*="/res/bitmap/picture-placeholder.png"]').count(), 1);
});

test('local addresses serve only files of the registered folders, and only with the token', async () => {
  await launch();
  const folder = path.join(work, 'pictures');
  makePictures(folder);
  fs.writeFileSync(path.join(work, 'secret.txt'), 'secret');
  fs.symlinkSync(path.join(work, 'secret.txt'), path.join(folder, 'link.bmp'));
  await chooseFolder(folder);
  const served = await view().locator('td[width="101"] img').first().getAttribute('src');
  assert.match(served, /^\/local\//);
  const local = '/local' + folder.split('/').map(encodeURIComponent).join('/');
  const status = (address) => page.evaluate(async (a) => (await fetch(a)).status, address);
  assert.equal(await status(served), 200);
  for (const address of [
    '/local/etc/passwd',
    `${local}/../secret.txt`,
    `${local}/%2E%2E/secret.txt`,
    `${local}/..%2Fsecret.txt`,
    `${local}/..%5Csecret.txt`,
    `${local}/link.bmp`,
    `${local}//sea.png`,
    '/local' + work.split('/').map(encodeURIComponent).join('/') + '/secret.txt',
  ]) assert.equal(await status(address), 404, address);
  // Without the token's cookie nothing is served.
  const bare = await request(app.origin, served);
  assert.equal(bare.status, 403);
});
