// The phone file manager against a simulated S55: the page, the file list pane and their
// jobs; an independent OBEX client on the same phone checks the tree. Every test has a phone
// of its own (a fresh copy of the demo image, with what the test needs put into it) and a
// program of its own that starts on the explorer at the phone's root.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, messageBox, navigate, paneText, answerMessageBox, makeTempDir, sourceDir,
  openPage, answerFolderPicker, endTest,
} from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';
import { fetchForRoute } from './lib/session.mjs';

// The demo image as the source tree holds it (the phone runs on a copy).
const imageSource = path.join(sourceDir, 'sim', 'images', 'demo-s55');

let work;
let sim;
let app;
let page;

// Writes files into a folder of the image: { 'Misc/a.txt': 'alpha', 'Misc/Empty/': null }.
function putFiles(files, tree) {
  for (const [name, content] of Object.entries(tree)) {
    const target = path.join(files, ...name.split('/'));
    if (name.endsWith('/')) {
      fs.mkdirSync(target, { recursive: true });
      fs.writeFileSync(path.join(target, '.keep'), '');
    } else {
      fs.mkdirSync(path.dirname(target), { recursive: true });
      fs.writeFileSync(target, content);
    }
  }
}

const view = () => viewFrame(page);

// The program on the test's phone, showing the explorer at the phone's root.
async function launch() {
  app = await startPhonaria({ settings: { Settings: { Port: 1, COM1: sim.device, Page: 7 } } });
  page = await openPage(app, '浏览器');
  await dispatched(page, () => view().locator('a', { hasText: '刷新' }).click(), { timeout: 60000 });
  await waitPane((n) => n.includes('Misc'));
}

// A phone and a program of the test's own: a fresh demo image with `tree` put into its files.
async function freshPhone(tree = {}) {
  work = makeTempDir('explorer-e2e-');
  // The phone outlives phonaria for the OBEX client.
  sim = await startPhonesim(work, { persist: false, prepare: (image) => putFiles(path.join(image, 'files'), tree) });
  await launch();
}

afterEach(async () => {
  await endTest({ app, peers: [sim], work });
  app = sim = work = null;
});

async function paneNames() {
  return page.locator('#filepane tbody tr .fp-label').allTextContents();
}

async function waitPane(predicate, timeout = 30000) {
  const started = Date.now();
  for (;;) {
    const names = await paneNames();
    if (predicate(names)) return names;
    if (Date.now() - started > timeout) assert.fail(`pane shows ${JSON.stringify(names)}`);
    await page.waitForTimeout(100);
  }
}

async function row(name) {
  const names = await paneNames();
  const index = names.indexOf(name);
  assert.ok(index >= 0, `${name} in ${JSON.stringify(names)}`);
  return page.locator('#filepane tbody tr').nth(index);
}

// The size cell of a row, as the pane shows it.
async function sizeOf(name) {
  return (await row(name)).locator('.fp-size').textContent();
}

async function selectRows(names) {
  for (const [i, name] of names.entries()) {
    await (await row(name)).click(i ? { modifiers: ['Control'] } : {});
  }
}

async function menu(name, item) {
  if (name) await (await row(name)).click({ button: 'right' });
  else {
    // Below the last line (clear of any scroll bar), where nothing is selected.
    const box = await page.locator('#filepane').boundingBox();
    const table = await page.locator('#filepane .fp-table').boundingBox();
    const y = Math.min(table.y + table.height + 12 - box.y, box.height - 30);
    await page.locator('#filepane').click({ button: 'right', position: { x: 20, y } });
  }
  const entry = page.locator('.fp-menu-item', { hasText: item });
  await entry.waitFor();
  await entry.click();
}

async function browse(folder) {
  await dispatched(page, () => view().locator('a', { hasText: folder }).first().click());
}

async function toRoot() {
  await dispatched(page, () => view().locator('a', { hasText: '\\' }).first().click());
  await waitPane((n) => n.includes('Misc'));
}

// The dialog has shown its first folder (typing before that would be overwritten).
async function openedAt(w) {
  const input = w.locator('input.path');
  for (let i = 0; i < 200 && !(await input.inputValue()); ++i) await page.waitForTimeout(50);
}

// Copies the named rows of the pane into a new local folder `dest` through "拷贝到".
async function copyToPc(names, dest) {
  fs.mkdirSync(dest, { recursive: true });
  await selectRows(names);
  await dispatched(page, async () => {
    await menu(names[names.length - 1], '拷贝到');
    await answerFolderPicker(page, dest);
  }, { timeout: 60000 });
}

// Deletes the named rows of the pane after the question.
async function deleteRows(names) {
  await selectRows(names);
  await menu(names[names.length - 1], '删除');
  assert.equal((await messageBox(page)).text, `确实要删除选中的${names.length}项吗？`);
  await dispatched(page, () => answerMessageBox(page, '确定'), { timeout: 60000 });
}

// Files dropped onto the pane, as the desktop hands them over: [[name, content or size]].
async function dropFiles(files) {
  await page.evaluate((list) => {
    const data = new DataTransfer();
    for (const [name, content] of list) {
      data.items.add(new File([typeof content === 'number' ? new Uint8Array(content).fill(65) : content], name));
    }
    const target = document.querySelector('#filepane');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files);
}

// Sends one action to the pane's address as the pane script does; resolves with its answer.
async function paneAction(body) {
  return page.evaluate(async (b) => {
    const r = await fetch('/file-pane/action', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(b),
    });
    return r.json();
  }, body);
}

const paneVersion = () => page.locator('#filepane').getAttribute('data-version').then(Number);

const phoneFile = (...parts) => fs.readFileSync(path.join(sim.image, 'files', ...parts));

test('the root lists the folders but hides the phone store, with the memory lines', async () => {
  // The phone itself hides its own telecom folder; these are others of that name: one at
  // the root in another letter case (the page hides it too) and one further down (shown).
  await freshPhone({ 'TeleCom/': null, 'Bitmap/telecom/': null });
  assert.deepEqual(await paneNames(), ['Bitmap', 'eBook', 'Misc', 'Ringing tone', 'SMS']);
  const text = await view().locator('body').innerText();
  assert.match(text, /5个子文件夹/);
  assert.match(text, /驱动器信息/);
  assert.match(text, /容量: 384 KB/);
  assert.doesNotMatch(text, /telecom/i);
  assert.equal(await page.locator('#filepane').isHidden(), false);
});

test("the pane gets its listing through the shell's one event stream", async () => {
  await freshPhone();
  const streams = [];
  page.on('request', (r) => { if (new URL(r.url()).pathname === '/events') streams.push(r.url()); });
  await page.reload();
  await waitPane((n) => n.includes('Misc'));
  assert.equal(streams.length, 1);
});

test('folders are entered from the page and left by the path tree', async () => {
  await freshPhone({ 'Bitmap/telecom/': null });
  await browse('Ringing tone');
  assert.deepEqual(await waitPane((n) => n.includes('铃声.mid')), ['Ring1.mid', '铃声.mid']);
  const tree = await view().locator('a[href^="/explorer/browse="]').allTextContents();
  assert.deepEqual(tree.map((t) => t.trim()), ['\\', 'Ringing tone']);
  // The open and closed folder pictures of the tree are there.
  const pictures = await view().locator('a[href^="/explorer/browse="] img').evaluateAll(
    (images) => images.map((i) => ({ src: i.getAttribute('src'), loaded: i.complete && i.naturalWidth > 0 })));
  assert.deepEqual(pictures, [
    { src: '/res/bitmap/tree-folder-closed.png', loaded: true },
    { src: '/res/bitmap/tree-folder-open.png', loaded: true },
  ]);
  await toRoot();
  // A double click on a folder in the pane opens it too.
  await dispatched(page, async () => (await row('Bitmap')).dblclick());
  assert.deepEqual(await waitPane((n) => n.includes('telecom')), ['telecom', 'Sunset.bmp', '小图.bmp']);
  await toRoot();
  await browse('Misc');
  assert.deepEqual(await waitPane((n) => n.includes('readme.txt')), ['readme.txt', '备忘录.txt']);
});

test('a new folder with awkward characters is created and renamed; refused characters are explained', async () => {
  await freshPhone();
  await browse('Misc');
  await menu(null, '新建文件夹');
  const input = page.locator('#filepane input.fp-edit');
  await input.fill('新 #1%');
  await dispatched(page, () => input.press('Enter'));
  await waitPane((n) => n.includes('新 #1%'));

  await menu('新 #1%', '重命名');
  await page.locator('#filepane input.fp-edit').fill('a:b');
  await page.locator('#filepane input.fp-edit').press('Enter');
  const box = await messageBox(page);
  assert.match(box.text, /目录名不能包含以下字符：/);
  await answerMessageBox(page, '确定');
  // The refused name leaves the folder as it was once the pane has settled again.
  await page.waitForFunction(() => !document.querySelector('#filepane input.fp-edit'));
  assert.ok((await paneNames()).includes('新 #1%'));

  await menu('新 #1%', '重命名');
  await page.locator('#filepane input.fp-edit').fill('改名 #2%');
  await dispatched(page, () => page.locator('#filepane input.fp-edit').press('Enter'));
  const names = await waitPane((n) => n.includes('改名 #2%'));
  assert.ok(!names.includes('新 #1%'));
  // Escape while naming a new folder removes the line again.
  await menu(null, '新建文件夹');
  await page.locator('#filepane input.fp-edit').press('Escape');
  await page.waitForFunction(() => !document.querySelector('#filepane input.fp-edit'));
  assert.deepEqual(await paneNames(), names);
});

test('files, empty ones too, are added through the file dialog and dropped in from the desktop', async () => {
  await freshPhone();
  await browse('Misc');
  const local = path.join(work, 'local');
  fs.mkdirSync(local, { recursive: true });
  fs.writeFileSync(path.join(local, 'a.txt'), 'alpha');
  fs.writeFileSync(path.join(local, '乙.txt'), '乙乙');
  fs.writeFileSync(path.join(local, 'empty-added.txt'), '');
  await dispatched(page, async () => {
    await menu(null, '添加文件');
    const w = page.locator('.window[data-kind="filedialog"]');
    await w.waitFor();
    await openedAt(w);
    await w.locator('input.path').fill(local);
    await w.locator('input.path').press('Enter');
    await page.waitForFunction((f) => document.querySelector('.window[data-kind="filedialog"] input.path')?.value === f, local);
    await w.locator('.entry.file', { hasText: 'a.txt' }).waitFor();
    await w.locator('input.name').fill('"a.txt" "乙.txt" "empty-added.txt"');
    await w.locator('button.ok').click();
  }, { timeout: 60000 });
  await waitPane((n) => n.includes('a.txt') && n.includes('乙.txt') && n.includes('empty-added.txt'));
  assert.equal(await sizeOf('a.txt'), '5');
  assert.equal(await sizeOf('empty-added.txt'), '0');

  const big = Array.from({ length: 4000 }, (_, i) => `line ${i}`).join('\n');
  await dispatched(page, () => dropFiles([['big.txt', big], ['drop?#%.txt', 'dropped'], ['empty-dropped.txt', '']]),
    { timeout: 60000 });
  await waitPane((n) => n.includes('big.txt') && n.includes('drop?#%.txt') && n.includes('empty-dropped.txt'));
  assert.equal(await sizeOf('drop?#%.txt'), '7');
  assert.equal(await sizeOf('empty-dropped.txt'), '0');
  const dropFolder = path.join(app.systemFolder, 'temp~', 'drop');
  assert.deepEqual(fs.existsSync(dropFolder) ? fs.readdirSync(dropFolder) : [], [], 'uploaded copies are removed');
});

test('a text file opens in a new tab, read by a page task, and its address serves it once', async () => {
  await freshPhone();
  await browse('Misc');
  await page.evaluate(() => {
    window.testBusyTurns = 0;
    new MutationObserver(() => { if (document.body.dataset.busy === 'true') window.testBusyTurns += 1; })
      .observe(document.body, { attributes: true, attributeFilter: ['data-busy'] });
  });
  // The tab's request passes through the test, which keeps the bytes served (a text page's
  // body as the browser reports it is already decoded).
  let served = null;
  await page.context().route('**/file-pane/open/**', async (route) => {
    const response = await fetchForRoute(route);
    served = { status: response.status, body: response.body };
    await route.fulfill({ status: response.status, headers: response.headers, body: response.body });
  });
  const opened = page.context().waitForEvent('page');
  await dispatched(page, async () => (await row('备忘录.txt')).dblclick());
  const tab = await opened;
  await tab.waitForURL(/\/file-pane\/open\//);
  await tab.waitForLoadState();
  await page.context().unroute('**/file-pane/open/**');
  assert.equal(served.status, 200);
  assert.deepEqual(served.body, fs.readFileSync(path.join(imageSource, 'files', 'Misc', '备忘录.txt')));
  assert.ok(await page.evaluate(() => window.testBusyTurns) > 0, 'the program was busy while it read the file');
  // The one-off address is spent.
  const again = await page.evaluate(async (url) => (await fetch(url)).status, tab.url());
  assert.equal(again, 404);
  await tab.close();
});

test('dragging two files out copies both from the phone into the temporary folder', async () => {
  await freshPhone();
  await browse('Misc');
  const temp = path.join(app.systemFolder, 'temp~');
  fs.mkdirSync(temp, { recursive: true });
  fs.writeFileSync(path.join(temp, 'stale.txt'), 'from an earlier drag');
  await selectRows(['readme.txt', '备忘录.txt']);
  // The desktop's side of the drag is out of reach; the test records what the pane offers
  // it (Chromium keeps DownloadURL for its own download on drop, so only the source sees it).
  await page.evaluate(() => {
    const setData = DataTransfer.prototype.setData;
    window.testSetData = setData;
    window.testOffered = {};
    DataTransfer.prototype.setData = function (type, value) {
      window.testOffered[type] = value;
      window.testOffered.effect = this.effectAllowed;
      return setData.call(this, type, value);
    };
    const target = document.createElement('div');
    target.id = 'test-drop';
    target.style.cssText = 'position:fixed;left:0;top:0;width:120px;height:120px;z-index:99999';
    target.addEventListener('dragover', (e) => e.preventDefault());
    target.addEventListener('drop', (e) => e.preventDefault());
    document.body.appendChild(target);
  });
  await dispatched(page, async () => (await row('备忘录.txt')).dragTo(page.locator('#test-drop')), { timeout: 60000 });
  const offered = await page.evaluate(() => window.testOffered);
  await page.evaluate(() => {
    document.getElementById('test-drop').remove();
    DataTransfer.prototype.setData = window.testSetData;
  });
  const uris = offered['text/uri-list'].split('\r\n');
  assert.equal(offered.effect, 'copy');
  assert.match(offered.DownloadURL, /^text\/plain:readme\.txt:http:\/\/phonaria-[0-9a-f]{16}\.localhost:\d+\/file-pane\/pull\/\d+\/readme\.txt$/);
  assert.equal(uris.length, 2);
  for (const [uri, name] of [[uris[0], 'readme.txt'], [uris[1], '备忘录.txt']]) {
    const body = await page.evaluate(async (url) => {
      const r = await fetch(url);
      return { status: r.status, bytes: Array.from(new Uint8Array(await r.arrayBuffer())) };
    }, uri);
    assert.equal(body.status, 200, uri);
    assert.deepEqual(Buffer.from(body.bytes), fs.readFileSync(path.join(imageSource, 'files', 'Misc', name)));
  }
  assert.deepEqual(fs.readdirSync(temp).sort(), ['readme.txt', '备忘录.txt']);
});

test('a folder tree is copied to the PC with its non-ASCII names', async () => {
  await freshPhone({ 'Misc/a.txt': 'alpha', 'Misc/改名 #2%/深.txt': '深', 'Misc/空/': null });
  const dest = path.join(work, 'copies');
  await copyToPc(['Ringing tone', 'Misc'], dest);
  for (const file of ['Ringing tone/铃声.mid', 'Ringing tone/Ring1.mid', 'Misc/备忘录.txt', 'Misc/a.txt', 'Misc/改名 #2%/深.txt']) {
    assert.ok(fs.existsSync(path.join(dest, file)), file);
  }
  assert.deepEqual(fs.readFileSync(path.join(dest, 'Ringing tone', '铃声.mid')),
    fs.readFileSync(path.join(imageSource, 'files', 'Ringing tone', '铃声.mid')));
  assert.equal(fs.readFileSync(path.join(dest, 'Misc', 'a.txt'), 'utf8'), 'alpha');
  assert.deepEqual(fs.readdirSync(path.join(dest, 'Misc', '空')), []);
});

test('the phone unplugged during a copy ends with a message and leaves no partial file', async () => {
  const big = Array.from({ length: 4000 }, (_, i) => `line ${i}`).join('\n');
  await freshPhone({ 'Misc/big.txt': big });
  await browse('Misc');
  const dest = path.join(work, 'unplugged');
  fs.mkdirSync(dest, { recursive: true });
  fs.writeFileSync(path.join(dest, 'big.txt'), 'the earlier copy');
  // The cable goes a few kilobytes into the next transfer: the copy of big.txt.
  assert.equal(await sim.control('fault drop:3000'), 'ok');
  await dispatched(page, async () => {
    await menu('big.txt', '拷贝到');
    await answerFolderPicker(page, dest);
    const box = await messageBox(page, 90000);
    assert.match(box.text, /拷贝文件失败/);
    assert.match(box.text, /big\.txt/);
    await answerMessageBox(page, '中止(A)');
  }, { timeout: 120000 });
  assert.equal(fs.readFileSync(path.join(dest, 'big.txt'), 'utf8'), 'the earlier copy');
  assert.deepEqual(fs.readdirSync(dest), ['big.txt']);
});

test('files and a folder tree are deleted after the question; Cancel keeps them', async () => {
  await freshPhone({
    'Misc/a.txt': 'a', 'Misc/big.txt': 'big', 'Misc/drop?#%.txt': 'drop', 'Misc/乙.txt': '乙', 'Misc/改名 #2%/': null,
    // A small tree: two files and an empty subfolder.
    'Misc/Old/Empty/': null, 'Misc/Old/notes.txt': 'notes', 'Misc/Old/清单.txt': '清单',
  });
  await browse('Misc');
  // The Delete key on one file, first cancelled: nothing is dispatched.
  await selectRows(['a.txt']);
  await page.keyboard.press('Delete');
  const box = await messageBox(page);
  assert.equal(box.text, '确实要删除选中的1项吗？');
  assert.deepEqual(box.buttons, ['确定', '取消']);
  await answerMessageBox(page, '取消');
  assert.ok((await paneNames()).includes('a.txt'));
  await selectRows(['a.txt']);
  await page.keyboard.press('Delete');
  assert.equal((await messageBox(page)).text, '确实要删除选中的1项吗？');
  await dispatched(page, () => answerMessageBox(page, '确定'), { timeout: 60000 });
  await waitPane((n) => !n.includes('a.txt'));

  // Several files through the menu.
  await deleteRows(['big.txt', 'drop?#%.txt']);
  await waitPane((n) => !n.includes('big.txt') && !n.includes('drop?#%.txt'));

  // A folder with files and an empty subfolder, together with a folder and a file.
  await deleteRows(['Old', '改名 #2%', '乙.txt']);
  const names = await waitPane((n) => !n.includes('Old'));
  assert.deepEqual(names, ['readme.txt', '备忘录.txt']);
  assert.match(await view().locator('body').innerText(), /2个文件/);
});

test('a choice from a listing read before the last one is refused: nothing is deleted or copied', async () => {
  await freshPhone();
  await browse('Misc');
  const id = Number(await (await row('readme.txt')).getAttribute('data-id'));
  const drawn = await paneVersion();
  // The folder is read again: the pane's rows now belong to a newer listing.
  await dispatched(page, () => page.locator('#filepane').press('F5'), { timeout: 60000 });
  await page.waitForFunction((v) => Number(document.querySelector('#filepane').dataset.version) > v, drawn);
  // A delete of the old listing asks nothing (the question would hold the answer back).
  assert.deepEqual(await paneAction({ action: 'command', command: 'delete', selected: [id], version: drawn }), {});
  assert.equal(await page.locator('.window[data-kind="msgbox"]').count(), 0);
  // A copy of the old listing starts nothing: the re-read after it runs at once, with no
  // folder choice open.
  assert.deepEqual(await paneAction({ action: 'command', command: 'copyTo', selected: [id], version: drawn }), {});
  await dispatched(page, () => page.locator('#filepane').press('F5'), { timeout: 60000 });
  assert.equal(await page.locator('.window[data-kind="folder"]').count(), 0);
  assert.deepEqual(await paneNames(), ['readme.txt', '备忘录.txt']);
  // The same choice from the listing shown is taken.
  const current = await paneVersion();
  const asked = paneAction({ action: 'command', command: 'delete', selected: [id], version: current });
  assert.equal((await messageBox(page)).text, '确实要删除选中的1项吗？');
  await answerMessageBox(page, '取消');
  assert.deepEqual(await asked, {});
});

test('a file the phone refuses asks Abort, Retry or Ignore: Ignore goes on, Abort stops', async () => {
  await freshPhone();
  await browse('Misc');
  // Larger than the phone's whole memory, so the phone refuses it at once.
  await dispatched(page, async () => {
    await dropFiles([['huge.bin', 500 * 1024], ['small.txt', 10]]);
    let box = await messageBox(page, 60000);
    assert.match(box.text, /^拷贝文件失败\s+.*huge\.bin$/);
    assert.deepEqual(box.buttons, ['中止(A)', '重试(R)', '忽略(I)']);
    await answerMessageBox(page, '重试(R)');
    box = await messageBox(page, 60000);
    assert.match(box.text, /huge\.bin/);
    await answerMessageBox(page, '忽略(I)');
  }, { timeout: 90000 });
  await waitPane((n) => n.includes('small.txt'));

  await dispatched(page, async () => {
    await dropFiles([['huge.bin', 500 * 1024], ['later.txt', 10]]);
    await messageBox(page, 60000);
    await answerMessageBox(page, '中止(A)');
  }, { timeout: 90000 });
  assert.deepEqual(await paneNames(), ['readme.txt', 'small.txt', '备忘录.txt']);
});

test('keys and headers: Ctrl+A selects all, F5 re-reads, a header click sorts', async () => {
  await freshPhone({ 'Misc/small.txt': 'AAAAAAAAAA' });
  await browse('Misc');
  await (await row('readme.txt')).click();
  await page.keyboard.press('Control+a');
  await page.waitForFunction(() => document.querySelectorAll('#filepane tbody tr.fp-selected').length === 3);
  // F5 re-reads the folder: the program turns busy once more.
  await page.evaluate(() => {
    window.testBusyTurns = 0;
    new MutationObserver(() => { if (document.body.dataset.busy === 'true') window.testBusyTurns += 1; })
      .observe(document.body, { attributes: true, attributeFilter: ['data-busy'] });
  });
  await dispatched(page, () => page.keyboard.press('F5'), { timeout: 60000 });
  assert.ok(await page.evaluate(() => window.testBusyTurns) > 0);
  // The re-read keeps the selection by name.
  assert.equal(await page.locator('#filepane tbody tr.fp-selected').count(), 3);
  const name = page.locator('#filepane th', { hasText: '名称' });
  await name.click();
  assert.deepEqual(await paneNames(), ['readme.txt', 'small.txt', '备忘录.txt']);
  await name.click();
  assert.deepEqual(await paneNames(), ['备忘录.txt', 'small.txt', 'readme.txt']);
});

test('a create= address from another page makes the missing folder once', async () => {
  await freshPhone();
  await dispatched(page, () => navigate(page, 'about:blank/explorer/create=%5CThemes'), { timeout: 60000 });
  await waitPane((n) => n.length === 0);
  const tree = await view().locator('a[href^="/explorer/browse="]').allTextContents();
  assert.deepEqual(tree.map((t) => t.trim()), ['\\', 'Themes']);
  // browse= never creates.
  await dispatched(page, () => navigate(page, 'about:blank/explorer/browse=%5CMissing'), { timeout: 60000 });
  assert.equal(await paneText(page, 'work'), '打开目录\\Missing失败');
  await toRoot();
  assert.deepEqual(await paneNames(), ['Bitmap', 'eBook', 'Misc', 'Ringing tone', 'SMS', 'Themes']);
});

// The folders and files an OBEX client lists in a folder and the folders below it.
function obexftpTree(device, top) {
  const tree = {};
  const walk = (folder) => {
    // obexftp ends with a non-zero status even after a good listing; the listing tells.
    // Its BFB writer sends every packet again as a run of ever shorter continuation
    // frames, and when the simulated phone answers in the middle of that run obexftp now
    // and then gives up: such a run is tried again.
    let text = '';
    for (let attempt = 0; attempt < 3 && !text.includes('</folder-listing>'); ++attempt) {
      const run = spawnSync('obexftp', ['-t', device, '-l', folder], { timeout: 60000, stdio: ['ignore', 'pipe', 'ignore'] });
      text = run.stdout.toString('utf8');
    }
    assert.match(text, /<\/folder-listing>/, `obexftp -l ${folder}`);
    const names = [];
    for (const m of text.matchAll(/<(folder|file) name="([^"]*)"/g)) {
      // The phone's form of a non-ASCII name, which obexftp passes on as it is: U+001F,
      // then one character per UTF-8 byte.
      const name = m[2].startsWith('\x1F') ? Buffer.from(m[2].slice(1), 'latin1').toString('utf8') : m[2];
      names.push(m[1] === 'folder' ? name + '/' : name);
    }
    tree[folder] = names.sort();
    for (const name of names) if (name.endsWith('/')) walk(folder + '/' + name.slice(0, -1));
  };
  walk(top);
  return tree;
}

test('after the program let go of the phone, an OBEX client sees the same tree', async () => {
  await freshPhone({ 'Bitmap/telecom/': null });
  await browse('Misc');
  await deleteRows(['readme.txt']);
  await waitPane((n) => !n.includes('readme.txt'));
  await menu(null, '新建文件夹');
  await page.locator('#filepane input.fp-edit').fill('Neu');
  await dispatched(page, () => page.locator('#filepane input.fp-edit').press('Enter'));
  await waitPane((n) => n.includes('Neu'));
  await app.stop();
  app.cleanup();
  app = null;
  // obexftp gives up on answers of more than about 450 bytes, which a listing of the
  // root holds here; the folders the program worked in are listed one by one.
  const misc = obexftpTree(sim.device, '/Misc');
  assert.deepEqual(misc, { '/Misc': ['Neu/', '备忘录.txt'], '/Misc/Neu': [] });
  const tones = obexftpTree(sim.device, '/Ringing tone');
  assert.deepEqual(tones, { '/Ringing tone': ['Ring1.mid', '铃声.mid'] });
  const bitmap = obexftpTree(sim.device, '/Bitmap');
  assert.deepEqual(bitmap, { '/Bitmap': ['Sunset.bmp', 'telecom/', '小图.bmp'], '/Bitmap/telecom': [] });
  // The program finds the phone again after the other client.
  await launch();
});

test('format asks first; No keeps everything, Yes empties the folders', async () => {
  await freshPhone();
  await browse('Ringing tone');
  await waitPane((n) => n.includes('Ring1.mid'));
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '格式化' }).click();
    const box = await messageBox(page);
    assert.match(box.text, /^格式化操作将会清除手机中的所有文件/);
    assert.deepEqual(box.buttons, ['是(Y)', '否(N)']);
    await answerMessageBox(page, '否(N)');
  });
  assert.deepEqual(await paneNames(), ['Ring1.mid', '铃声.mid']);

  await dispatched(page, async () => {
    await view().locator('a', { hasText: '格式化' }).click();
    await messageBox(page);
    await answerMessageBox(page, '是(Y)');
  }, { timeout: 60000 });
  await waitPane((n) => n.length === 0);
  assert.match(await view().locator('body').innerText(), /没有文件/);
  // Formatting reports itself in the status pane; the re-read that follows clears it again.
  assert.equal(await paneText(page, 'work'), '');
});

test('names with XML-special characters are listed, copied, renamed and deleted as they are', async () => {
  const names = ['<tag>.txt', 'a&amp;b.txt', 'it\'s.txt', 'say "hi".txt', 'Tom & Jerry.txt'];
  const tree = { 'Names/R&D <"1">\'s/': null };
  for (const name of names) tree[`Names/${name}`] = `content of ${name}`;
  await freshPhone(tree);
  await browse('Names');
  // The pane and the page show the real names.
  assert.deepEqual(await waitPane((n) => n.length === 6), ['R&D <"1">\'s', ...names]);
  const subfolders = await view().locator('a[href^="/explorer/browse="]').allTextContents();
  assert.deepEqual(subfolders.map((t) => t.trim()), ['\\', 'Names', 'R&D <"1">\'s']);

  // Copied to the PC by those names, with the phone's bytes.
  const dest = path.join(work, 'copies');
  await copyToPc(names, dest);
  assert.deepEqual(fs.readdirSync(dest).sort(), [...names].sort());
  for (const name of names) assert.deepEqual(fs.readFileSync(path.join(dest, name)), phoneFile('Names', name), name);

  // Renamed (the pane takes & and ' in a new name) and deleted by those names.
  await selectRows(['Tom & Jerry.txt']);
  await menu('Tom & Jerry.txt', '重命名');
  await page.locator('#filepane input.fp-edit').fill('Tom & Jerry\'s.txt');
  await dispatched(page, () => page.locator('#filepane input.fp-edit').press('Enter'));
  await waitPane((n) => n.includes('Tom & Jerry\'s.txt'));
  await deleteRows(['<tag>.txt', 'say "hi".txt', 'a&amp;b.txt']);
  assert.deepEqual(await waitPane((n) => !n.includes('<tag>.txt')), ['R&D <"1">\'s', 'it\'s.txt', 'Tom & Jerry\'s.txt']);
  await browse('R&D <"1">\'s');
  assert.deepEqual(await waitPane((n) => n.length === 0), []);
  const path2 = await view().locator('a[href^="/explorer/browse="]').allTextContents();
  assert.deepEqual(path2.map((t) => t.trim()), ['\\', 'Names', 'R&D <"1">\'s']);
});
