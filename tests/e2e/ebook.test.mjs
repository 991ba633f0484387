// The e-book page in the browser against the simulated phone: making books from GBK and
// UTF-8 texts, the question on a Chinese name, following a book's links (a "../" link stays
// in the book's folder), adding books to the phone's e-book folder and listing it, the folder
// setting, and hostile names from the phone. Each test starts its own program.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, messageBox, answerMessageBox, makeTempDir, sourceDir,
} from './lib/harness.mjs';

const TIMEOUT = 120000;
const HOSTILE = '<img src=x onerror=alert(1)>.wmlc';

let app;
let page;
let dir;
let books;

afterEach(async () => {
  if (app) { await app.stop(); app.cleanup(); app = null; }
});

const view = () => viewFrame(page);
const status = () => page.evaluate(() => window.__phonaria.state().status || '');
const body = async () => (await view().locator('body').innerText()).replace(/\u00a0/g, ' ');

// The program on a copy of the small image whose "eBook" folder holds a hostile name; the
// test's texts and decks go to `books`.
async function launch() {
  dir = makeTempDir('ebook-e2e-');
  books = path.join(dir, 'books');
  fs.mkdirSync(books);
  const image = path.join(dir, 'image');
  fs.cpSync(path.join(sourceDir, 'sim', 'images', 'test-small'), image, { recursive: true });
  fs.mkdirSync(path.join(image, 'files', 'eBook'), { recursive: true });
  fs.writeFileSync(path.join(image, 'files', 'eBook', HOSTILE), 'x');
  app = await startPhonaria({ dir, settings: { Settings: { Page: 6 } }, args: ['--simulate', image] });
  page = await app.openShell();
  page.on('dialog', (d) => { assert.fail(`a script ran: ${d.message()}`); });
  await dispatched(page, () => page.locator('#toolbar .tb', { hasText: '电子书' }).click());
}

// Types the whole paths into the open file dialog and confirms.
async function choose(...paths) {
  const w = page.locator('.window[data-kind="filedialog"]');
  await w.waitFor();
  await w.locator('input.name').fill(paths.length === 1 ? paths[0] : paths.map((p) => `"${p}"`).join(' '));
  await w.locator('button.ok').click();
}

async function make(file, { answer } = {}) {
  await dispatched(page, async () => {
    await view().locator('a[href="/ebook/make"]').click();
    await choose(file);
    const box = await messageBox(page);
    if (answer) {
      assert.match(box.text, /文件名如果包含中文字符/);
      await answerMessageBox(page, answer);
      return;
    }
    assert.match(box.text, /^制作电子书成功，共\d+个文件。/);
    await answerMessageBox(page, '确定');
  });
}

test('books made from GBK and UTF-8 texts show page 1 and follow their links inside their folder', { timeout: TIMEOUT }, async () => {
  await launch();
  // 2400 bytes of GBK "中文" become three pages.
  fs.writeFileSync(path.join(books, 'gbk.txt'), Buffer.from(Array(600).fill([0xd6, 0xd0, 0xce, 0xc4]).flat()));
  await make(path.join(books, 'gbk.txt'));
  assert.deepEqual(fs.readdirSync(books).filter((n) => n.endsWith('.wmlc')).sort(), ['gbk_001.wmlc', 'gbk_002.wmlc', 'gbk_003.wmlc']);
  let text = await body();
  assert.match(text, /gbk_001\.wmlc NEXT\s+中文中文/);
  assert.doesNotMatch(text, /PREV/);
  await dispatched(page, () => view().locator('a', { hasText: 'NEXT' }).click());
  assert.match(await body(), /gbk_002\.wml NEXT PREV/);

  fs.writeFileSync(path.join(books, 'plain.txt'), 'a <b>x</b>  y\r\n\r\nsecond\r\n');
  await make(path.join(books, 'plain.txt'));
  text = await body();
  assert.match(text, /plain_001\.wmlc\s+a <b>x<\/b>  y\nsecond/);
  assert.equal(await view().locator('b', { hasText: 'x' }).count(), 0);

  // A Chinese base name asks first; No writes nothing.
  fs.writeFileSync(path.join(books, '书.txt'), '内容');
  await make(path.join(books, '书.txt'), { answer: '否' });
  assert.ok(!fs.readdirSync(books).some((n) => n.startsWith('书_')));

  // A link leading out of the book's folder reads the page of that name inside it.
  const deck = (text, link) => Buffer.concat([
    Buffer.from([0x01, 0x04, 0x6a, 0x00, 0x7f, 0x67, 0x60, 0x03]), Buffer.from(text), Buffer.from([0x00, 0x26]),
    ...(link ? [Buffer.from([0xdc, 0x4a, 0x03]), Buffer.from(link), Buffer.from([0x00, 0x01, 0x03]), Buffer.from('NEXT'),
      Buffer.from([0x00, 0x01])] : []),
    Buffer.from([0x01, 0x01, 0x01]),
  ]);
  fs.writeFileSync(path.join(books, 'out_001.wmlc'), deck('start', '../out_002.wml'));
  fs.writeFileSync(path.join(books, 'out_002.wmlc'), deck('inside'));
  fs.writeFileSync(path.join(dir, 'out_002.wmlc'), deck('outside'));
  await dispatched(page, async () => {
    await view().locator('a[href="/ebook/open="]').click();
    await choose(path.join(books, 'out_001.wmlc'));
  });
  assert.match(await body(), /out_001\.wmlc NEXT\s+start/);
  await dispatched(page, () => view().locator('a', { hasText: 'NEXT' }).click());
  assert.match(await body(), /out_002\.wml\s+inside/);
});

test('books are added to the phone and listed; the folder setting is used; unsafe names are refused', { timeout: TIMEOUT }, async () => {
  await launch();
  await dispatched(page, () => view().locator('a', { hasText: '手机' }).first().click());
  assert.match(await body(), /共有1个电子书文件\s+<img src=x onerror=alert\(1\)>\.wmlc/);
  assert.equal(await view().locator('img[src="x"]').count(), 0);

  fs.writeFileSync(path.join(books, 'two.txt'), 'x'.repeat(2000));
  await make(path.join(books, 'two.txt'));
  await dispatched(page, async () => {
    await view().locator('a[href="/ebook/add="]').click();
    await choose(path.join(books, 'two_001.wmlc'), path.join(books, 'two_002.wmlc'));
  });
  assert.equal(await status(), '添加电子书成功');
  assert.match(await body(), /共有3个电子书文件/);
  assert.match(await body(), /two_001\.wmlc\s+two_002\.wmlc/);

  // A name the phone would take for a path is refused.
  fs.writeFileSync(path.join(books, 'a\\b.wmlc'), 'x');
  await dispatched(page, async () => {
    await view().locator('a[href="/ebook/add="]').click();
    await choose(path.join(books, 'a\\b.wmlc'));
  });
  assert.equal(await status(), '添加电子书失败');

  // A new folder through the settings menu: listed (made when missing) and filled.
  await dispatched(page, async () => {
    await view().locator('a[href="/ebook/setting"]').click();
    await page.locator('.popupmenu .item', { hasText: '更改缺省文件夹' }).click();
    const dialog = page.locator('.window[data-kind="dialog"]');
    await dialog.waitFor();
    assert.equal(await dialog.locator('[data-ctl="1042"]').inputValue(), 'eBook');
    await dialog.locator('[data-ctl="1042"]').fill('  Books2 ');
    await dialog.locator('[data-ctl="1"]').click();
  });
  assert.match(await body(), /\\Books2/);
  await dispatched(page, () => view().locator('a', { hasText: '手机' }).first().click());
  assert.match(await body(), /共有0个电子书文件/);
  await dispatched(page, async () => {
    await view().locator('a[href="/ebook/add="]').click();
    await choose(path.join(books, 'two_002.wmlc'));
  });
  assert.equal(await status(), '添加电子书成功');
  assert.match(await body(), /共有1个电子书文件\s+two_002\.wmlc/);
  assert.equal(await view().locator('a', { hasText: '文件管理' }).getAttribute('href'), '/explorer/create=%5CBooks2');
});
