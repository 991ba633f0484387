// The contacts page in the browser against the simulated phone: reading both kinds, the
// dialogs, copying and deleting with their questions, CSV through the file dialogs, the local
// folder's listing, and hostile texts from the phone. Each test starts its own program (and
// phone) with what it needs.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, messageBox, answerMessageBox, makeTempDir, buildDir, sourceDir,
} from './lib/harness.mjs';

const TIMEOUT = 120000;
const images = path.join(sourceDir, 'sim', 'images');

let app;
let page;
let phone;

afterEach(async () => {
  if (app) { await app.stop(); app.cleanup(); app = null; }
  if (phone) { phone.kill('SIGTERM'); await new Promise((resolve) => phone.on('exit', resolve)); phone = null; }
});

const view = () => viewFrame(page);
// The list's rows, in every part of its table.
const ROWS = 'table.list tr:has(td)';
const status = () => page.evaluate(() => window.__phonaria.state().status || '');

// The program on a simulated phone (an image, or a device of its own), showing the contacts
// page. `files` are put into the data folder's Card/ before the start.
async function launch({ image = 'demo-s55', device = null, files = {} } = {}) {
  const dir = makeTempDir('contacts-e2e-');
  const card = path.join(dir, 'home', 'Phonaria', 'Card');
  fs.mkdirSync(card, { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(card, name), text);
  const settings = { Settings: { Page: 4 }, 'Card\\View': { Source: 1 } };
  if (device) settings.Settings = { ...settings.Settings, Port: 1, COM1: device };
  app = await startPhonaria({
    dir, settings,
    args: device ? [] : ['--simulate', path.join(images, image)],
    // No desktop: the local folder is listed by the program.
    env: { DISPLAY: '', WAYLAND_DISPLAY: '' },
  });
  page = await app.openShell();
  page.on('dialog', (d) => { assert.fail(`a script ran: ${d.message()}`); });
  await dispatched(page, () => page.locator('#toolbar .tb', { hasText: '通讯录' }).click());
}

async function click(text, options = {}) {
  await dispatched(page, () => view().locator('a', { hasText: text }).first().click(), { timeout: 60000, ...options });
}

async function showSource(kind) {
  await click(kind === 'phonebook' ? '电话簿' : '通讯录');
}

async function readPhone() {
  await click('读出手机');
}

// The table's rows as [local, phone, vip, name, ...cells]: marks as 1/0, '-' for none.
async function rows() {
  return view().locator(ROWS).evaluateAll((trs) => trs.map((tr) => {
    const cells = Array.from(tr.querySelectorAll('td'));
    return cells.map((td, i) => {
      if (i < 3) {
        const mark = td.querySelector('a > span');
        return mark ? (mark.className === 'pic-box-checked' ? 1 : 0) : '-';
      }
      return td.innerText;
    });
  }));
}

async function rowOf(name) {
  const all = await rows();
  const index = all.findIndex((r) => r[3] === name);
  assert.ok(index >= 0, `${name} in ${JSON.stringify(all)}`);
  return { index, row: all[index], locator: view().locator(ROWS).nth(index) };
}

async function counts() {
  const text = await view().locator('body').innerText();
  const m = /共(\d+)个\s+本地: (\d+)\s+手机: (\d+)/.exec(text.replace(/\u00a0/g, ' '));
  assert.ok(m, text);
  return m.slice(1).map(Number);
}

// Fills the open remote dialog: { id: text | boolean }, then presses OK (or `button`).
async function fillDialog(values, button = 1) {
  const dialog = page.locator('.window[data-kind="dialog"]');
  await dialog.waitFor();
  for (const [id, value] of Object.entries(values)) {
    const control = dialog.locator(`[data-ctl="${id}"]`);
    if (typeof value === 'boolean') await control.locator('input').setChecked(value);
    else await control.fill(value);
  }
  await dialog.locator(`[data-ctl="${button}"]`).click();
}

// Chooses `file` in `folder` in the open file dialog.
async function chooseFile(folder, file) {
  const w = page.locator('.window[data-kind="filedialog"]');
  await w.waitFor();
  const input = w.locator('input.path');
  for (let i = 0; i < 200 && !(await input.inputValue()); ++i) await page.waitForTimeout(50);
  await input.fill(folder);
  await input.press('Enter');
  await page.waitForFunction((f) => document.querySelector('.window[data-kind="filedialog"] input.path')?.value === f, folder);
  await w.locator('input.name').fill(file);
  await w.locator('button.ok').click();
}

test('both kinds are read from the phone; hostile texts from it show as text and run nothing', { timeout: TIMEOUT }, async () => {
  await launch({ image: 'contacts-edge' });
  await readPhone();
  assert.equal(await status(), '从手机读出共2/3个通讯录');
  assert.deepEqual(await counts(), [3, 0, 3]);
  // E-mail and web pages need their columns; a secure address keeps its own scheme.
  for (const column of ['电子邮件', '网页']) {
    await dispatched(page, async () => {
      await view().locator('a[href="/vcard/setting"]').click();
      await page.locator('.popupmenu .item', { hasText: column }).first().click();
    });
  }
  const script = await rowOf('<script>alert(1)</script>');
  assert.deepEqual(script.row.slice(0, 3), [0, 1, 0]);
  const links = await script.locator.locator('a').evaluateAll((as) => as.map((a) => [a.getAttribute('href'), a.textContent]));
  assert.ok(links.some(([h, t]) => h === 'mailto:x" onmouseover="alert(2)@example.com' && t === 'x" onmouseover="alert(2)@example.com'),
    JSON.stringify(links));
  assert.ok(links.some(([h]) => h === 'http://javascript:alert(3)'), JSON.stringify(links));
  assert.equal(await script.locator.locator('[onmouseover]').count(), 0);
  const secure = await rowOf('Secure Site');
  assert.equal(await secure.locator.locator('a[target="_blank"]').last().getAttribute('href'), 'https://example.com/a?b=1&c=2');
  assert.ok((await rows()).some((r) => r[3] === '[无效]'));

  // A mail address goes to the browser, not to the program.
  const before = await page.evaluate(() => window.__phonaria.state().dispatched);
  const popup = page.context().waitForEvent('page');
  await view().locator('a[href^="mailto:"]').first().click();
  await (await popup).close();
  assert.equal(await page.evaluate(() => window.__phonaria.state().dispatched), before);

  // A contact added through its dialog goes to both sides, beside the card cut short (whose
  // name on the phone is taken), and pairs with itself when the phone is read again.
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '添加' }).click();
    await fillDialog({ 1019: '新朋友', 1022: '13911112222', 1029: 'new@example.com', 1027: 'Acme' });
  }, { timeout: 60000 });
  assert.equal(await status(), '保存通讯录成功');
  assert.deepEqual((await rowOf('新朋友')).row.slice(0, 3), [1, 1, 0]);
  assert.ok(fs.readFileSync(path.join(app.systemFolder, 'Card', '0.vcf'), 'latin1').includes('TEL;CELL:13911112222'));
  await readPhone();
  assert.deepEqual(await counts(), [4, 1, 4]);
  assert.deepEqual((await rowOf('新朋友')).row.slice(0, 3), [1, 1, 0]);

  await showSource('phonebook');
  await readPhone();
  assert.equal(await status(), '读出电话簿完成');
  assert.deepEqual(await counts(), [6, 0, 6]);
  const vip = await rowOf('Li VIP');
  assert.deepEqual(vip.row, [0, 1, 1, 'Li VIP', '+8613900000001', 'SIM卡']);
  const img = await rowOf('<img src=x onerror=alert(4)>');
  assert.equal(await img.locator.locator('img[onerror]').count(), 0);
});

test('contacts are added and edited through the dialogs, deleted on the phone after the question, copied to local', { timeout: TIMEOUT }, async () => {
  await launch();
  await showSource('phonebook');
  // Nothing was read: a local entry only, and no copy to the phone.
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '添加' }).click();
    await fillDialog({ 1019: '', 1020: '555' });
    assert.equal((await messageBox(page)).text, '请输入姓名。');
    await answerMessageBox(page, '确定');
    await fillDialog({ 1019: '  Local Li  ', 1034: true });
  });
  assert.equal(await status(), '保存电话簿成功');
  assert.deepEqual((await rowOf('Local Li')).row, [1, 0, 0, 'Local Li', '555', 'SIM卡']);
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '同步到手机' }).click();
    assert.equal((await messageBox(page)).text, '同步电话簿前必须先读出手机中电话簿。');
    await answerMessageBox(page, '确定');
  });

  // The phone holds its eight entries only: nothing was written to it.
  await readPhone();
  assert.deepEqual(await counts(), [9, 1, 8]);
  assert.deepEqual((await rowOf('Local Li')).row.slice(0, 3), [1, 0, 0]);
  // Added after the read: on both sides.
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '添加' }).click();
    await fillDialog({ 1019: 'Both Sides', 1020: '12345', 1031: true });
  });
  assert.deepEqual((await rowOf('Both Sides')).row, [1, 1, 1, 'Both Sides', '12345', '手机']);
  // Edited: the dialog shows the entry, its storage fixed.
  await dispatched(page, async () => {
    await (await rowOf('Both Sides')).locator.locator('a', { hasText: 'Both Sides' }).click();
    const dialog = page.locator('.window[data-kind="dialog"]');
    await dialog.waitFor();
    assert.equal(await dialog.locator('[data-ctl="1020"]').inputValue(), '12345');
    assert.ok(await dialog.locator('[data-ctl="1034"] input').isDisabled());
    await fillDialog({ 1020: '67890' });
  });
  assert.deepEqual((await rowOf('Both Sides')).row, [1, 1, 1, 'Both Sides', '67890', '手机']);

  // A phone-only entry goes from the phone after the question; a No first leaves it.
  const phoneMark = async () => (await rowOf('Office')).locator.locator('td').nth(1).locator('a');
  await dispatched(page, async () => {
    await (await phoneMark()).click();
    assert.match((await messageBox(page)).text, /^是否删除电话簿:\s*Office$/);
    await answerMessageBox(page, '否');
  });
  assert.ok((await rows()).some((r) => r[3] === 'Office'));
  await dispatched(page, async () => {
    await (await phoneMark()).click();
    await messageBox(page);
    await answerMessageBox(page, '是');
  });
  assert.equal(await status(), '操作成功');
  assert.ok(!(await rows()).some((r) => r[3] === 'Office'));

  await click('同步到本地');
  assert.equal(await status(), '电话簿已全部同步到本地');
  const [shown, local] = await counts();
  assert.equal(local, shown);
  // The phone read again still holds the edited entry and not the deleted one.
  await readPhone();
  assert.deepEqual((await rowOf('Both Sides')).row, [1, 1, 1, 'Both Sides', '67890', '手机']);
  assert.ok(!(await rows()).some((r) => r[3] === 'Office'));
});

test('the local, phone and VIP marks toggle each side of local-only, phone-only and both-sides entries', { timeout: TIMEOUT }, async () => {
  // Local twins of SIM entries of the phone (both sides once read), and local-only entries.
  const sim = Buffer.from('53494dbfa8', 'hex');  // "SIM卡" in the files' GB18030
  const entry = (name, number, location = sim) => Buffer.concat([
    Buffer.from(`BEGIN:VCARD\r\nFN:${name}\r\nTEL;HOME:${number}\r\nSTORE;LOCATION:`), location, Buffer.from('\r\nEND:VCARD\r\n')]);
  await launch({
    files: {
      '1.pb': entry('Wang Wei', '+8613912345678'), '2.pb': entry('Service', '10086'), '3.pb': entry('Anna Schmidt', '+491701234567'),
      '4.pb': entry('Local A', '801'), '5.pb': entry('Local B', '802'), '6.pb': entry('Local C', '803'),
    },
  });
  await showSource('phonebook');
  await readPhone();
  // [name, mark column (0 local, 1 phone, 2 VIP), question asked, marks after (null: gone)]
  const cases = [
    ['Local A', 0, '是否删除电话簿', null],
    ['Office', 0, null, [1, 1, 0]],
    ['Wang Wei', 0, null, [0, 1, 0]],
    ['Local B', 1, null, [1, 1, 0]],
    ['李雷', 1, '是否删除电话簿', null],
    ['Service', 1, null, [1, 0, 0]],
    ['Local C', 2, null, [1, 0, 1]],
    ['韩梅梅', 2, null, [0, 1, 1]],
    ['Anna Schmidt', 2, null, [1, 1, 1]],
  ];
  for (const [name, column, question, after] of cases) {
    await dispatched(page, async () => {
      await (await rowOf(name)).locator.locator('td').nth(column).locator('a').click();
      if (question) {
        assert.match((await messageBox(page)).text, new RegExp(`^${question}:\\s*${name}$`), name);
        await answerMessageBox(page, '是');
      }
    }, { timeout: 60000 });
    if (after === null) assert.ok(!(await rows()).some((r) => r[3] === name), name);
    else assert.deepEqual((await rowOf(name)).row.slice(0, 3), after, name);
  }
  // The phone read again: what each toggle left there. A VIP entry is "name!" on the phone.
  await readPhone();
  const onPhone = (await rows()).filter((r) => r[1] === 1).map((r) => [r[3], r[2]]).sort();
  assert.deepEqual(onPhone, [['Anna Schmidt', 1], ['Local B', 0], ['Office', 0], ['Wang Wei', 0], ['张三', 0], ['韩梅梅', 1],
    ['Émile Zola', 0]].sort());

  // Positions that are no row of the view do nothing at all.
  for (const bad of ['id=999', 'id=-1', 'id=1x', 'local=', 'onvip=99999999999999999999']) {
    const before = await page.evaluate(() => window.__phonaria.state().wantedVersion);
    await dispatched(page, () => page.evaluate((a) => window.__phonaria.navigate(a), `about:blank/vcard/${bad}`));
    assert.equal(await page.locator('.window').count(), 0, bad);
    assert.equal(await page.evaluate(() => window.__phonaria.state().wantedVersion), before, bad);
  }
});

test('the phonebook goes out and comes back through CSV files; the local folder is listed read-only', { timeout: TIMEOUT }, async () => {
  // Local files as the program writes them: plain values in GB18030 ("手机" is CAD6 BBFA).
  const where = { 手机: Buffer.from('cad6bbfa', 'hex'), SIM卡: Buffer.from('53494dbfa8', 'hex') };
  const entry = (name, number, location, vip = '') => Buffer.concat([
    Buffer.from(`BEGIN:VCARD\r\n${vip ? 'CATEGORIES:VIP\r\n' : ''}FN:${name}\r\nTEL;HOME:${number}\r\nSTORE;LOCATION:`),
    where[location], Buffer.from('\r\nEND:VCARD\r\n')]);
  await launch({
    files: {
      '1.pb': entry('Alpha', '111', '手机', 'vip'),
      '2.pb': entry('Beta, Jr', '222', '手机'),
      '3.pb': entry('Gamma', '333', 'SIM卡'),
    },
  });
  await showSource('phonebook');
  assert.deepEqual(await counts(), [3, 3, 0]);
  const out = path.join(app.dir, 'out');
  fs.mkdirSync(out);
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '导出' }).click();
    await chooseFile(out, 'book.csv');
  });
  // The header in the program's GB18030 form, then one line per entry, each ended by CR alone.
  const header = Buffer.from('22d0d522' + '2c' + '22b8bdd7a222' + '2c' + '22d7a1d5acb5e7bbb022', 'hex');
  assert.deepEqual(fs.readFileSync(path.join(out, 'book.csv')),
    Buffer.concat([header, Buffer.from('\r"Alpha","VIP","111"\r"Beta, Jr",,"222"\r"Gamma",,"333"\r', 'latin1')]));

  // A target that cannot be written says so, and leaves no file behind.
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '导出' }).click();
    await chooseFile('/proc', 'book.csv');
    const box = await messageBox(page);
    assert.equal(box.text.replace(/\s+/g, ' '), '创建文件失败！ /proc/book.csv');
    assert.equal(box.icon, 'warning');
    await answerMessageBox(page, '确定');
  });
  assert.ok(!fs.existsSync('/proc/book.csv'));
  assert.deepEqual(fs.readdirSync(out), ['book.csv']);

  // Gone, and back from the file into the SIM card.
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '全部删除' }).click();
    await messageBox(page);
    await answerMessageBox(page, '是');
  });
  assert.deepEqual(fs.readdirSync(path.join(app.systemFolder, 'Card')), []);
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '导入' }).click();
    await chooseFile(out, 'book.csv');
    await fillDialog({ 1034: true });
  });
  assert.deepEqual((await rows()).map((r) => r.slice(2)), [
    [1, 'Alpha', '111', 'SIM卡'], [0, 'Beta, Jr', '222', 'SIM卡'], [0, 'Gamma', '333', 'SIM卡']]);

  // An unknown column asks first.
  fs.writeFileSync(path.join(out, 'odd.csv'), '\ufeff姓名,私人电话,Nickname\rDelta,444,D\r');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '导入' }).click();
    await chooseFile(out, 'odd.csv');
    await fillDialog({});
    assert.match((await messageBox(page)).text, /Nickname/);
    await answerMessageBox(page, '否');
  });
  assert.equal((await rows()).length, 3);

  // The help's folder link: the program's listing in a new tab, confined to the folder.
  await click('帮助');
  const tab = page.context().waitForEvent('page');
  await view().locator('a[href="/card-folder/"]').click();
  const listing = await tab;
  await listing.waitForLoadState();
  const names = await listing.locator('li').allTextContents();
  assert.equal(names.length, 3);
  await listing.locator('a').first().click();
  await listing.waitForLoadState();
  assert.match(await listing.locator('body').innerText(), /BEGIN:VCARD/);
  for (const bad of ['../../Phonaria.ini', '..%2F..%2FPhonaria.ini', '%2E%2E%2FPhonaria.ini', 'nothing.pb']) {
    const code = await page.evaluate(async (u) => (await fetch(u)).status, `/card-folder/${bad}`);
    assert.equal(code, 404, bad);
  }
});

test('without OBEX the address book fails with its message and the phonebook is read', { timeout: TIMEOUT }, async () => {
  phone = spawn(path.join(buildDir, 'sim', 'phonesim'), ['--image', path.join(images, 'contacts-edge'), '--model', 'S35'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const device = await new Promise((resolve, reject) => {
    let out = '';
    phone.stdout.on('data', (d) => { out += d; if (out.includes('\n')) resolve(out.split('\n')[0].trim().split(/\s+/).pop()); });
    phone.on('exit', (code) => reject(new Error(`phonesim exited ${code}`)));
  });
  await launch({ device });
  await readPhone();
  assert.equal(await status(), '访问通讯录失败');
  assert.deepEqual(await counts(), [0, 0, 0]);
  await showSource('phonebook');
  await readPhone();
  assert.equal(await status(), '读出电话簿完成');
  assert.deepEqual(await counts(), [6, 0, 6]);
});
