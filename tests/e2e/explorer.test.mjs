// The phone file manager against a simulated S55: the page, the file list pane and
// their jobs, then an independent OBEX client on the same phone checks the tree.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {
  startPhonaria, viewFrame, waitIdle, messageBox, answerMessageBox, makeTempDir, buildDir, sourceDir,
} from './lib/harness.mjs';

const phonesimBinary = path.join(buildDir, 'sim', 'phonesim');
const imageSource = path.join(sourceDir, 'sim', 'images', 'demo-s55');

let work;
let sim;
let app;
let page;

// phonesim as its own process, so that it outlives phonaria for the OBEX client.
async function startPhonesim(dir) {
  const image = path.join(dir, 'image');
  fs.cpSync(imageSource, image, { recursive: true });
  const control = path.join(dir, 'control.sock');
  const child = spawn(phonesimBinary, ['--image', image, '--control', control], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  const device = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('phonesim printed no device')), 20000);
    child.stdout.on('data', (d) => {
      out += d;
      const line = out.split('\n')[0];
      if (out.includes('\n')) { clearTimeout(timer); resolve(line.trim().split(/\s+/).pop()); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`phonesim exited ${code}`)); });
  });
  return { child, device, control, image };
}

function simControl(line) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(sim.control, () => socket.write(line + '\n'));
    let answer = '';
    socket.on('data', (d) => { answer += d; if (answer.includes('\n')) { socket.end(); resolve(answer.trim()); } });
    socket.on('error', reject);
  });
}

async function launch() {
  app = await startPhonaria({ settings: { Settings: { Port: 1, COM1: sim.device, Page: 7 } } });
  page = await app.openShell();
}

before(async () => {
  work = makeTempDir('explorer-e2e-');
  sim = await startPhonesim(work);
  await launch();
});

after(async () => {
  if (app) { await app.stop(); app.cleanup(); }
  if (sim) sim.child.kill('SIGTERM');
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const view = () => viewFrame(page);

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
  await view().locator('a', { hasText: folder }).first().click();
  await waitIdle(page);
}

// The dialog has shown its first folder (typing before that would be overwritten).
async function openedAt(w) {
  const input = w.locator('input.path');
  for (let i = 0; i < 200 && !(await input.inputValue()); ++i) await page.waitForTimeout(50);
}

async function folderPicker(folder) {
  const w = page.locator('.window[data-kind="folder"]');
  await w.waitFor();
  await openedAt(w);
  await w.locator('input.path').fill(folder);
  await w.locator('input.path').press('Enter');
  await page.waitForFunction((f) => document.querySelector('.window[data-kind="folder"] input.path')?.value === f, folder);
  await w.locator('button.ok').click();
}

test('the root lists the folders but hides the phone store, with the memory lines', async () => {
  await page.locator('#toolbar .tb', { hasText: '浏览器' }).click();
  await waitIdle(page);
  await view().locator('a', { hasText: '刷新' }).click();
  await waitIdle(page);
  const names = await waitPane((n) => n.includes('Misc'));
  assert.deepEqual(names, ['Bitmap', 'eBook', 'Misc', 'Ringing tone', 'SMS']);
  const text = await view().locator('body').innerText();
  assert.match(text, /5个子文件夹/);
  assert.match(text, /驱动器信息/);
  assert.match(text, /容量: 384 KB/);
  assert.doesNotMatch(text, /telecom/i);
  assert.equal(await page.locator('#filepane').isHidden(), false);
});

test('folders are entered from the page and left by the path tree', async () => {
  await browse('Ringing tone');
  assert.deepEqual(await waitPane((n) => n.includes('铃声.mid')), ['Ring1.mid', '铃声.mid']);
  const tree = await view().locator('a[href^="/explorer/browse="]').allTextContents();
  assert.deepEqual(tree.map((t) => t.trim()), ['\\', 'Ringing tone']);
  await view().locator('a', { hasText: '\\' }).first().click();
  await waitIdle(page);
  await waitPane((n) => n.includes('Misc'));
  await browse('Misc');
  assert.deepEqual(await waitPane((n) => n.includes('readme.txt')), ['readme.txt', '备忘录.txt']);
});

test('a new folder with awkward characters is created and renamed; refused characters are explained', async () => {
  await menu(null, '新建文件夹');
  const input = page.locator('#filepane input.fp-edit');
  await input.fill('新 #1%');
  await input.press('Enter');
  await waitIdle(page);
  await waitPane((n) => n.includes('新 #1%'));

  await menu('新 #1%', '重命名');
  await page.locator('#filepane input.fp-edit').fill('a:b');
  await page.locator('#filepane input.fp-edit').press('Enter');
  const box = await messageBox(page);
  assert.match(box.text, /目录名不能包含以下字符：/);
  await answerMessageBox(page, '确定');
  // The refused name leaves the folder as it was once the pane has settled again.
  await waitIdle(page);
  await waitPane((n) => n.includes('新 #1%'));

  await menu('新 #1%', '重命名');
  await page.locator('#filepane input.fp-edit').fill('改名 #2%');
  await page.locator('#filepane input.fp-edit').press('Enter');
  await waitIdle(page);
  const names = await waitPane((n) => n.includes('改名 #2%'));
  assert.ok(!names.includes('新 #1%'));
  // Escape while naming a new folder removes the line again.
  await menu(null, '新建文件夹');
  await page.locator('#filepane input.fp-edit').press('Escape');
  await page.waitForFunction(() => !document.querySelector('#filepane input.fp-edit'));
  assert.deepEqual(await paneNames(), names);
});

test('files are added through the file dialog and dropped in from the desktop', async () => {
  const local = path.join(work, 'local');
  fs.mkdirSync(local, { recursive: true });
  fs.writeFileSync(path.join(local, 'a.txt'), 'alpha');
  fs.writeFileSync(path.join(local, '乙.txt'), '乙乙');
  await menu(null, '添加文件');
  const w = page.locator('.window[data-kind="filedialog"]');
  await w.waitFor();
  await openedAt(w);
  await w.locator('input.path').fill(local);
  await w.locator('input.path').press('Enter');
  await page.waitForFunction((f) => document.querySelector('.window[data-kind="filedialog"] input.path')?.value === f, local);
  await w.locator('.entry.file', { hasText: 'a.txt' }).waitFor();
  await w.locator('input.name').fill('"a.txt" "乙.txt"');
  await w.locator('button.ok').click();
  await waitIdle(page, 60000);
  await waitPane((n) => n.includes('a.txt') && n.includes('乙.txt'));

  const big = Array.from({ length: 4000 }, (_, i) => `line ${i}`).join('\n');
  await page.evaluate((content) => {
    const data = new DataTransfer();
    data.items.add(new File([content], 'big.txt'));
    data.items.add(new File(['dropped'], 'drop?#%.txt'));
    const target = document.querySelector('#filepane');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, big);
  await waitPane((n) => n.includes('big.txt') && n.includes('drop?#%.txt'), 60000);
  await waitIdle(page, 60000);
  const dropFolder = path.join(app.systemFolder, 'temp~', 'drop');
  assert.deepEqual(fs.existsSync(dropFolder) ? fs.readdirSync(dropFolder) : [], [], 'uploaded copies are removed');
});

test('a text file opens in a new tab', async () => {
  const opened = page.context().waitForEvent('page');
  await (await row('备忘录.txt')).dblclick();
  const tab = await opened;
  await tab.waitForURL(/\/file-pane\/open\//);
  const expected = fs.readFileSync(path.join(imageSource, 'files', 'Misc', '备忘录.txt'));
  const body = await page.evaluate(async (url) => {
    const r = await fetch(url);
    return Array.from(new Uint8Array(await r.arrayBuffer()));
  }, tab.url());
  assert.deepEqual(Buffer.from(body), expected);
  await tab.close();
});

test('a folder tree is copied to the PC with its non-ASCII names', async () => {
  await view().locator('a', { hasText: '\\' }).first().click();
  await waitIdle(page);
  await waitPane((n) => n.includes('Misc'));
  const dest = path.join(work, 'copies');
  fs.mkdirSync(dest, { recursive: true });
  await (await row('Ringing tone')).click();
  await (await row('Misc')).click({ modifiers: ['Control'] });
  await menu('Misc', '拷贝到');
  await folderPicker(dest);
  await waitIdle(page, 60000);
  for (const file of ['Ringing tone/铃声.mid', 'Ringing tone/Ring1.mid', 'Misc/备忘录.txt', 'Misc/a.txt', 'Misc/big.txt']) {
    assert.ok(fs.existsSync(path.join(dest, file)), file);
  }
  assert.deepEqual(fs.readFileSync(path.join(dest, 'Ringing tone', '铃声.mid')),
    fs.readFileSync(path.join(imageSource, 'files', 'Ringing tone', '铃声.mid')));
  assert.equal(fs.readFileSync(path.join(dest, 'Misc', 'a.txt'), 'utf8'), 'alpha');
  assert.ok(fs.existsSync(path.join(dest, 'Misc', '改名 #2%')));
});

test('the phone unplugged during a copy ends with a message and leaves no partial file', async () => {
  await browse('Misc');
  await waitPane((n) => n.includes('big.txt'));
  const dest = path.join(work, 'unplugged');
  fs.mkdirSync(dest, { recursive: true });
  fs.writeFileSync(path.join(dest, 'big.txt'), 'the earlier copy');
  // The cable goes a few kilobytes into the next transfer: the copy of big.txt.
  assert.equal(await simControl('fault drop:3000'), 'ok');
  await menu('big.txt', '拷贝到');
  await folderPicker(dest);
  const box = await messageBox(page, 90000);
  assert.match(box.text, /拷贝文件失败/);
  assert.match(box.text, /big\.txt/);
  await answerMessageBox(page, '中止(A)');
  await waitIdle(page, 60000);
  assert.equal(fs.readFileSync(path.join(dest, 'big.txt'), 'utf8'), 'the earlier copy');
  assert.deepEqual(fs.readdirSync(dest), ['big.txt']);
  await simControl('clear');
});
