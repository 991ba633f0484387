// The short-message page against a simulated S55 (image test-sms): the phone's storage, its
// SMS folder, list and message files, the per-message menus and the tray's background check.
// Every test has a phone of its own (a fresh copy of the image) and a program of its own that
// starts on the message page.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, messageBox, answerMessageBox, paneText, waitForPane, readIni, makeTempDir,
  endTest,
} from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';

let work;
let sim;
let app;
let page;

const view = () => viewFrame(page);

// A phone of the test's own and the program on it, showing the message page.
// `contacts` are local address-book cards put into the data folder before the start;
// `prepare(image)` edits the phone's image before it starts.
async function launch({
  faults = [], settings = {}, env = {}, phone = true, testHooks = false, contacts = [], prepare = () => {},
} = {}) {
  work = makeTempDir('sms-e2e-');
  if (phone) {
    sim = await startPhonesim(work, {
      image: 'test-sms', persist: false, prepare, args: faults.flatMap((f) => ['--fault', f]),
    });
  }
  const device = phone ? sim.device : path.join(work, 'no-such-device');
  const cards = path.join(work, 'program', 'home', 'Phonaria', 'Card');
  fs.mkdirSync(cards, { recursive: true });
  contacts.forEach((card, i) => fs.writeFileSync(path.join(cards, `${i}.vcf`), card));
  app = await startPhonaria({
    dir: path.join(work, 'program'), settings: { Settings: { Port: 1, COM1: device, Page: 1 }, ...settings }, env, testHooks,
  });
  page = await app.openShell();
}

afterEach(async () => {
  await endTest({ app, peers: [sim], work });
  app = sim = work = null;
});

async function link(text) {
  await dispatched(page, () => view().locator('a', { hasText: new RegExp(`^${text}$`) }).first().click(), { timeout: 60000 });
}

// The table's rows as the page shows them: id, status, number, time, content HTML and text.
async function rows() {
  return view().locator('body').evaluate(() => {
    // The header row, then the rows of every part of the table.
    return [...document.querySelectorAll('table[cellspacing="1"] tr')].slice(1).map((tr) => {
      const cells = [...tr.children];
      const a = cells[3].querySelector('a');
      return {
        id: Number(a.getAttribute('href').split('=')[1]),
        status: cells[0].textContent.trim(),
        number: cells[1].textContent,
        time: cells[2].textContent,
        html: a.innerHTML,
        text: a.textContent,
        extra: cells.slice(4).map((c) => c.textContent),
      };
    });
  });
}
const row = async (id) => (await rows()).find((r) => r.id === id);

// The left column's summary as HTML.
async function summary() {
  return view().locator('body').evaluate(() => document.querySelector('td[valign="top"]').innerHTML);
}

async function caption() {
  return view().locator('body').evaluate(() => document.querySelector('font[color="#808080"]')?.textContent ?? null);
}

// The items of the open popup menu, separators left out.
async function menuItems() {
  const menu = page.locator('.popupmenu[data-kind="menu"]');
  await menu.waitFor();
  return menu.locator(':scope > .item').evaluateAll((items) => items.map((i) => i.dataset.text));
}

// Opens a message's menu and returns its items; `choose` picks one (else a click beside it
// closes it).
async function messageMenu(id, choose, after) {
  let items;
  await dispatched(page, async () => {
    await view().locator(`a[href="/sms/id=${id}"]`).click();
    items = await menuItems();
    if (choose) await page.locator(`.popupmenu[data-kind="menu"] .item[data-text="${choose}"]`).click();
    else await page.locator('.overlay').last().click({ position: { x: 2, y: 2 } });
    if (after) await after();
  }, { timeout: 60000 });
  return items;
}

async function settingsMenu(item) {
  await dispatched(page, async () => {
    await view().locator('a[href="/sms/setting"]').click();
    const menu = page.locator('.popupmenu[data-kind="menu"]');
    await menu.waitFor();
    await menu.locator('.item', { hasText: '显示项目' }).hover();
    const sub = page.locator('body > .popupmenu');
    await sub.waitFor();
    await sub.locator('.item', { hasText: item }).click();
  });
}

async function fileDialog(kind, file) {
  const w = page.locator(`.window[data-kind="${kind}"]`);
  await w.waitFor();
  const input = w.locator('input.path');
  for (let i = 0; i < 200 && !(await input.inputValue()); ++i) await page.waitForTimeout(50);
  if (kind === 'folder') {
    await input.fill(file);
    await input.press('Enter');
    await page.waitForFunction((f) => document.querySelector('.window[data-kind="folder"] input.path')?.value === f, file);
  } else {
    await w.locator('input.name').fill(file);
  }
  await w.locator('button.ok').click();
}

test('phone memory: counts, linked parts, the EMS sound, the report time, and reports hidden but counted', async () => {
  await launch({ contacts: ['BEGIN:VCARD\r\nVERSION:2.1\r\nN:<Wang> & Co\r\nTEL;CELL:13912345678\r\nEND:VCARD\r\n'] });
  await link('手机');
  assert.equal(await paneText(page, 'work'), '共8/100条短消息');
  const left = await summary();
  assert.match(left, /共8条短消息<br>\s*&nbsp;未读: <b>2<\/b><br>\s*&nbsp;未发: <b>1<\/b><br>\s*&nbsp;已读: 3<br>\s*&nbsp;已发: 1<br>\s*&nbsp;状态: 1<br>/);
  const all = await rows();
  assert.equal(all.length, 8);
  assert.match((await row(3)).html, /^<sup>1\/2<\/sup>This is a long message/);
  assert.match((await row(4)).html, /^<sup>2\/2<\/sup>/);
  assert.equal((await row(5)).html, '<b>Happy<img src="/res/bitmap/ems-sound.png" border="0"> birthday!</b>');
  assert.equal((await row(6)).time, '09-09-28 14:06:00');
  // A contact's name (outside text, shown as it is) in place of the number it ends with.
  assert.equal((await row(1)).number, '<Wang> & Co');
  assert.equal((await row(5)).number, '+491701234567');
  assert.equal((await row(8)).status, '状态');
  assert.equal(await caption(), '短消息: 手机');
  // The note picture loads.
  assert.ok(await view().locator('img[src="/res/bitmap/ems-sound.png"]').evaluate((img) => img.complete && img.naturalWidth > 0));
  // The status pictures are drawn by the list's style sheet, the policy letting them load.
  assert.deepEqual(await view().locator('body').evaluate(() => {
    const cell = [...document.querySelectorAll('table.list td:first-child')].find((td) => td.textContent.trim() === '未读');
    const span = cell.firstElementChild;
    const style = getComputedStyle(span);
    return [span.className, style.width, style.height, style.backgroundImage.replace(/^.*\/res\//, '')];
  }), ['pic-envelope-closed', '16px', '16px', 'bitmap/envelope-closed.png")']);
  await page.waitForFunction(() => document.querySelector('#view').contentWindow.performance.getEntriesByType('resource')
    .some((e) => e.name.endsWith('/res/bitmap/envelope-closed.png') && e.responseEnd > 0));

  await settingsMenu('状态报告');
  assert.equal((await rows()).length, 7);
  assert.equal(await row(8), undefined);
  assert.match(await summary(), /&nbsp;状态: 1<br>/);
  assert.equal(readIni(app.config)['SMS\\View'].ShowStatusReport, '0');
  // Sorting by number, then the other way round.
  await dispatched(page, () => view().locator('a[href="/sms/sort=1"]').click());
  let numbers = (await rows()).map((r) => r.number);
  assert.deepEqual([numbers[0], numbers.at(-1)], ['+491701234567', '13800138000']);
  await dispatched(page, () => view().locator('a[href="/sms/sortorder=0"]').click());
  numbers = (await rows()).map((r) => r.number);
  assert.deepEqual([numbers[0], numbers.at(-1)], ['13800138000', '+491701234567']);
  assert.equal(readIni(app.config)['SMS\\View'].SortIndex, '1');
  assert.equal(readIni(app.config)['SMS\\View'].Ascending, '0');
});

test('hostile texts, numbers and headers on the SIM show literally in an intact table', async () => {
  await launch();
  await link('SIM卡');
  const all = await rows();
  assert.equal(all.length, 3);
  assert.equal(await view().locator('table[cellspacing="1"]').count(), 1);
  assert.equal(await view().locator('script').count(), 0);
  assert.equal(await view().locator('img[src="x"]').count(), 0);
  const first = await row(1);
  assert.equal(first.number, '<b>x</b>&');
  assert.equal(first.text, '</td></tr></table><script>alert(1)</script>&amp;');
  const second = await row(2);
  assert.equal(second.text, '<img src=x onerror=alert(1)>第二行');
  assert.equal((second.html.match(/ems-sound\.png/g) || []).length, 2);
  const third = await row(3);
  assert.equal(third.text, 'a<b>c');
  assert.match(third.html, /^a&lt;b&gt;c<img src="\/res\/bitmap\/ems-picture\.png" border="0"><img src="\/res\/bitmap\/ems-object\.png" border="0"><img/);
  assert.equal(await caption(), '短消息: SIM卡');

  // The help replaces the list; the settings menu also sets the automatic check's period.
  await link('操作说明');
  assert.equal(await view().locator('table[cellspacing="1"]').count(), 0);
  assert.match(await view().locator('body').textContent(), /功能：.*管理和备份手机短消息。.*自动检查短消息只在窗口最小化时才工作。/s);
  await dispatched(page, async () => {
    await view().locator('a[href="/sms/setting"]').click();
    const menu = page.locator('.popupmenu[data-kind="menu"]');
    await menu.waitFor();
    await menu.locator('.item', { hasText: '自动检查短消息' }).hover();
    await page.locator('body > .popupmenu .item', { hasText: '5分钟' }).click();
  });
  assert.equal(readIni(app.config).SMS.AutoCheckPeriod, '5');
});

test('menus by status; mark read and delete change the phone', async () => {
  await launch();
  await link('手机');
  assert.deepEqual(await messageMenu(7), ['发送', '重新发送', '转发', '删除']);
  assert.deepEqual(await messageMenu(6), ['再次发送', '转发', '删除']);
  assert.deepEqual(await messageMenu(8), ['标记为“已读”', '删除']);
  assert.deepEqual(await messageMenu(1), ['答复', '转发', '删除']);
  // Reply opens the compose dialog; leaving it leaves the page as it was.
  await messageMenu(1, '答复', async () => {
    const dialog = page.locator('.window[data-kind="dialog"]', { has: page.locator('.caption', { hasText: '新短消息' }) });
    await dialog.waitFor();
    await dialog.locator('button[data-ctl="2"]').click();
  });
  assert.equal((await rows()).length, 8);

  // Sending from storage asks first; the phone then holds the message as sent.
  await messageMenu(7, '发送', async () => {
    const box = await messageBox(page);
    assert.equal(box.text.replace(/\r/g, ''), '是否发送短消息:\n13800138000\nDraft');
    await answerMessageBox(page, '是(Y)');
  });
  assert.equal(await paneText(page, 'work'), '发送短消息成功');
  assert.equal((await row(7)).status, '已发');
  assert.deepEqual(await messageMenu(2, '标记为“已读”'), ['答复', '转发', '标记为“已读”', '删除']);
  assert.equal((await row(2)).status, '已读');
  assert.match(await summary(), /未读: <b>1<\/b>/);
  await messageMenu(1, '删除', async () => {
    const box = await messageBox(page);
    assert.equal(box.text.replace(/\r/g, ''), '是否删除短消息:\n+8613912345678\nHello from Wang, see you at 7?');
    await answerMessageBox(page, '是(Y)');
  });
  assert.equal(await paneText(page, 'work'), '删除短消息成功');
  assert.equal(await row(1), undefined);
  // Read again: the phone itself changed.
  await link('手机');
  assert.equal((await rows()).length, 7);
  assert.equal((await row(2)).status, '已读');
  assert.equal((await row(7)).status, '已发');
  // "id=" with anything but a listed index does nothing.
  for (const id of ['0', '99', '2x', '-2', '']) {
    await dispatched(page, () => page.evaluate((a) => window.__phonaria.navigate(a), `about:blank/sms/id=${id}`));
    assert.equal(await page.locator('.popupmenu').count(), 0);
  }
});

test('delete all with one failing deletion keeps that row and says so', async () => {
  await launch({ faults: ['error:+CMGD=2'] });
  await link('SIM卡');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '全部删除' }).click();
    assert.equal((await messageBox(page)).text, '确认删除全部短消息?');
    await answerMessageBox(page, '是(Y)');
  }, { timeout: 60000 });
  assert.equal(await paneText(page, 'work'), '删除短消息失败');
  assert.deepEqual((await rows()).map((r) => r.id), [2]);
  assert.match(await summary(), /共1条短消息/);
  await link('SIM卡');
  assert.deepEqual((await rows()).map((r) => r.id), [2]);
});

test('the phone SMS folder: both layouts, empty file skipped, delete, and a folder that will not open', async () => {
  await launch();
  await link('SMS文件夹');
  assert.equal(await paneText(page, 'work'), '共2条短消息');
  assert.match(await summary(), /<a href="\/sms\/read=smsfolder">\\SMS<\/a>/);
  assert.match(await summary(), /<a href="\/explorer\/create=\\Sms">文件管理<\/a>/);
  await settingsMenu('文件名');
  const files = (await rows()).map((r) => `${r.status} ${r.text} ${r.extra.join('|')}`).sort();
  assert.deepEqual(files, ['已发 Sent in layout 1 b.smo', '已读 Saved in layout 0 a.smi']);
  const a = (await rows()).find((r) => r.extra.includes('a.smi'));
  await messageMenu(a.id, '删除', () => answerMessageBox(page, '是(Y)'));
  assert.deepEqual((await rows()).map((r) => r.extra[0]), ['b.smo']);
  assert.equal(await sim.control('fault error:OBEX-SETPATH'), 'ok');
  await link('SMS文件夹');
  assert.equal(await paneText(page, 'work'), '打开手机SMS目录失败');
  assert.equal(await view().locator('font', { hasText: '没有短消息' }).count(), 1);
});

test('files: a list saved and opened again, deleting in it, a folder of message files, and junk', async () => {
  await launch();
  await link('手机');
  const before = await rows();
  const list = path.join(work, 'saved.sml');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^保存$/ }).click();
    await fileDialog('filedialog', list);
  });
  assert.equal(await paneText(page, 'work'), '保存短消息成功');
  const bytes = fs.readFileSync(list);
  assert.equal(bytes.subarray(0, 4).toString(), 'FSML');
  assert.deepEqual([bytes.readUInt32LE(4), bytes.readUInt32LE(8), bytes.readUInt32LE(12)], [0x03000000, 1, 8]);

  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^文件$/ }).click();
    await fileDialog('filedialog', list);
  });
  assert.equal(await paneText(page, 'work'), '共8条短消息');
  assert.equal(await caption(), `短消息: ${list}`);
  // The same rows, but for the report, which a list file keeps as read.
  const strip = (r) => ({ ...r, id: 0, html: r.status === '状态' ? r.html.replace(/<\/?b>/g, '') : r.html });
  assert.deepEqual((await rows()).map(strip), before.map(strip));
  // Deleting in an opened file asks nothing and leaves the file as it was.
  const unread = (await rows()).find((r) => r.status === '未读');
  assert.deepEqual(await messageMenu(unread.id, '删除'), ['答复', '转发', '删除']);
  assert.equal((await rows()).length, 7);
  assert.equal(await caption(), '短消息: 未保存');
  assert.ok(fs.readFileSync(list).equals(bytes));

  const folder = path.join(work, 'files');
  fs.mkdirSync(folder);
  const phoneFiles = path.join(sim.image, 'files', 'SMS');
  fs.copyFileSync(path.join(phoneFiles, 'b.smo'), path.join(folder, 'a.smo'));
  fs.copyFileSync(path.join(phoneFiles, 'a.smi'), path.join(folder, 'b.SMI'));
  fs.writeFileSync(path.join(folder, 'junk.txt'), 'junk');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^文件夹$/ }).click();
    await fileDialog('folder', folder);
  });
  assert.equal(await paneText(page, 'work'), '共2条短消息');
  assert.equal(await caption(), `短消息: ${folder}/`);
  assert.equal((await row(1)).text, 'Sent in layout 1');
  assert.equal((await row(2)).text, 'Saved in layout 0');
  assert.equal(readIni(app.config).SMS.RecentFolder, `${folder}/`);

  const empty = path.join(work, 'empty');
  fs.mkdirSync(empty);
  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^文件夹$/ }).click();
    await fileDialog('folder', empty);
    const box = await messageBox(page);
    assert.equal(box.text.replace(/[\r\n]+/g, '|'), `指定的目录中找不到SMI或SMO短消息文件|${empty}/`);
    await answerMessageBox(page, '确定');
  });
  assert.equal(await view().locator('font', { hasText: '没有短消息' }).count(), 1);

  const junk = path.join(work, 'junk.sml');
  fs.writeFileSync(junk, 'not a list');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^文件$/ }).click();
    await fileDialog('filedialog', junk);
    const box = await messageBox(page);
    assert.equal(box.text.replace(/[\r\n]+/g, '|'), `读取短消息失败|${junk}`);
    await answerMessageBox(page, '确定');
  });
  assert.equal(await paneText(page, 'work'), '没有短消息');
  assert.deepEqual(await rows(), []);
  assert.equal(await view().locator('font', { hasText: '没有短消息' }).count(), 1);
});

test("the file dialog's location: a folder typed there is listed, a file typed there is opened", async () => {
  await launch();
  await link('手机');
  const list = path.join(work, 'saved.sml');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^保存$/ }).click();
    await fileDialog('filedialog', list);
  });
  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^文件$/ }).click();
    const w = page.locator('.window[data-kind="filedialog"]');
    const location = w.locator('input.path');
    await page.waitForFunction(() => document.querySelector('.window[data-kind="filedialog"] input.path')?.value);
    await location.fill(work);
    await location.press('Enter');
    await w.locator('.entry.file', { hasText: 'saved.sml' }).waitFor();
    assert.equal(await location.inputValue(), fs.realpathSync(work));
    await location.fill(list);
    await location.press('Enter');
    await w.waitFor({ state: 'detached' });
  });
  assert.equal(await paneText(page, 'work'), '共8条短消息');
  assert.equal(await caption(), `短消息: ${path.join(fs.realpathSync(work), 'saved.sml')}`);
  assert.equal((await rows()).length, 8);
});

// Phone memory holds 90 messages: the eight of the image, copies of its unread second at
// indexes 9..60 and of its stored unsent seventh at 61..90 (without a time, these come first).
function manyMessages(image) {
  const file = path.join(image, 'sms', 'ME.txt');
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  const copies = [];
  for (const [from, first, last] of [[2, 9, 60], [7, 61, 90]]) {
    const line = lines.find((l) => l.startsWith(`${from}\t`));
    for (let index = first; index <= last; ++index) copies.push(line.replace(/^\d+\t/, `${index}\t`));
  }
  fs.appendFileSync(file, copies.join('\n') + '\n');
}

test("marking read, sending and deleting from a message's menu keep the list where it was scrolled", async () => {
  await launch({ prepare: manyMessages });
  await link('手机');
  assert.equal((await rows()).length, 90);
  const scroll = () => page.evaluate(() => document.querySelector('#view').contentDocument.scrollingElement.scrollTop);
  // A message of `status` in the middle of the view, once it is scrolled well down.
  const scrolledTo = async (top, status) => view().locator('body').evaluate((body, [t, s]) => {
    document.scrollingElement.scrollTop = t;
    const listed = [...document.querySelectorAll('table[cellspacing="1"] tr')].filter((tr) => tr.firstElementChild.textContent.includes(s));
    const middle = listed.find((tr) => {
      const box = tr.getBoundingClientRect();
      return box.top > innerHeight / 3 && box.bottom < (innerHeight * 2) / 3;
    });
    return Number(middle.querySelector('a').getAttribute('href').split('=')[1]);
  }, [top, status]);
  const yes = () => answerMessageBox(page, '是(Y)');
  const cases = [
    { top: 900, status: '未读', choose: '标记为“已读”', check: async (id) => assert.equal((await row(id)).status, '已读') },
    { top: 1000, status: '未读', choose: '删除', after: yes, check: async (id) => assert.equal(await row(id), undefined) },
    { top: 200, status: '未发', choose: '发送', after: yes, check: async (id) => assert.equal((await row(id)).status, '已发') },
  ];
  for (const { top, status, choose, after, check } of cases) {
    const id = await scrolledTo(top, status);
    const before = await scroll();
    assert.ok(before > 100, `scrolled to ${before}`);
    const version = await page.evaluate(() => window.__phonaria.state().loadedVersion);
    await messageMenu(id, choose, after);
    assert.ok(await page.evaluate(() => window.__phonaria.state().loadedVersion) > version, 'the page was drawn again');
    await check(id);
    await page.waitForFunction(
      (b) => Math.abs(document.querySelector('#view').contentDocument.scrollingElement.scrollTop - b) <= 2, before, { timeout: 10000 });
  }
});

test('background check: the tray shows the unread count and notifies once; restoring shows the phone', async () => {
  await launch({ settings: { SMS: { AutoCheckPeriod: 1 } }, env: { PHONARIA_TEST_MINUTE_MS: '300' }, testHooks: true });
  await dispatched(page, () => page.locator('#toolbar .tb', { hasText: '手机信息' }).click());
  await page.evaluate(() => {
    window.__notes = [];
    window.Notification = class { constructor(title, options) { window.__notes.push(options.body); } };
    window.Notification.permission = 'granted';
  });
  await page.evaluate(() => window.__phonaria.reportVisibility(true));
  await page.waitForFunction(() => window.__phonaria.state().news === 3, null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => document.title), '有3条新的短消息');
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), 0);
  // The icon blinks (two changes of the state later) and the notification stays single.
  for (const icon of ['none', 'checking', 'none']) await page.waitForFunction((i) => window.__phonaria.state().trayIcon === i, icon);
  assert.deepEqual(await page.evaluate(() => window.__notes), ['有3条新的短消息']);
  await dispatched(page, () => page.evaluate(() => window.__phonaria.reportVisibility(false)), { timeout: 60000 });
  await page.waitForFunction(() => window.__phonaria.state().page === 1);
  assert.equal((await rows()).length, 8);
});

test('background check without a phone: no box and no new document', async () => {
  await launch({ phone: false, settings: { SMS: { AutoCheckPeriod: 1 } }, env: { PHONARIA_TEST_MINUTE_MS: '300' }, testHooks: true });
  const version = await page.evaluate(() => window.__phonaria.state().wantedVersion);
  await page.evaluate(() => window.__phonaria.reportVisibility(true));
  // The no-phone icon: a check has ended (the icon is chosen only while no command runs) without a phone.
  await page.waitForFunction(() => window.__phonaria.state().trayIcon === 'noPhone' && !window.__phonaria.state().busy, null,
    { timeout: 20000 });
  assert.equal(await page.locator('.window[data-kind="msgbox"]').count(), 0);
  assert.equal(await page.evaluate(() => window.__phonaria.state().wantedVersion), version);
  assert.equal(await page.evaluate(() => window.__phonaria.state().news), 0);
});
