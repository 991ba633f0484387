// Composing short messages in the browser: the compose dialog's counter, rules and remembered
// settings, the insert-object dialog, the recipient picker with its groups, and sending to a
// simulated phone (image test-sms) from the message page's new, reply and forward.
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
const WANG = 'BEGIN:VCARD\r\nVERSION:2.1\r\nN:Wang\r\nTEL;CELL:13912345678\r\nEND:VCARD\r\n';
const ZHAO = 'BEGIN:VCARD\r\nVERSION:2.1\r\nN:zhao\r\nTEL;HOME:5550001\r\nTEL;WORK:5550002\r\nCATEGORIES:VIP\r\nEND:VCARD\r\n';
const ABE = 'BEGIN:VCARD\r\nVERSION:2.1\r\nN:abe\r\nTEL;FAX:5550003\r\nEND:VCARD\r\n';

// The program on the message page, with a phone of its own unless `phone` is false, and
// `contacts` as local address-book cards.
async function launch({ phone = true, contacts = [] } = {}) {
  work = makeTempDir('compose-e2e-');
  if (phone) sim = await startPhonesim(work, { image: 'test-sms' });
  const device = phone ? sim.device : path.join(work, 'no-such-device');
  const cards = path.join(work, 'program', 'home', 'Phonaria', 'Card');
  fs.mkdirSync(cards, { recursive: true });
  contacts.forEach((card, i) => fs.writeFileSync(path.join(cards, `${i}.vcf`), card));
  app = await startPhonaria({ dir: path.join(work, 'program'), settings: { Settings: { Port: 1, COM1: device, Page: 1 } } });
  page = await app.openShell();
}

afterEach(async () => {
  await endTest({ app, peers: [sim], work });
  app = sim = work = null;
});

const dialogNamed = (caption) =>
  page.locator('.window[data-kind="dialog"]', { has: page.locator(':scope > .caption', { hasText: new RegExp(`^${caption}$`) }) });
const ctl = (dialog, id) => dialog.locator(`[data-ctl="${id}"]`);

async function waitText(locator, expected) {
  await locator.page().waitForFunction(([el, want]) => el.textContent === want, [await locator.elementHandle(), expected]);
}
async function waitValue(locator, expected) {
  await locator.page().waitForFunction(([el, want]) => el.value === want, [await locator.elementHandle(), expected]);
}
async function waitEnabled(locator, enabled) {
  await locator.page().waitForFunction(([el, want]) => el.disabled === !want, [await locator.elementHandle(), enabled]);
}
// Sets a dialog's check box by a click and waits until it shows `checked`: the program's
// answer to an earlier event may draw the box once more as it was before the click reached it.
async function setBox(control, checked) {
  const box = control.locator('input');
  if ((await box.isChecked()) !== checked) await box.click();
  await control.page().waitForFunction(([el, want]) => el.checked === want, [await box.elementHandle(), checked]);
}

// Opens the compose dialog for a new message.
async function openNew() {
  await view().locator('a[href="/sms/new"]').click();
  const dialog = dialogNamed('新短消息');
  await dialog.waitFor();
  await page.waitForFunction((el) => el.textContent.endsWith('条'), await ctl(dialog, 1003).elementHandle());
  return dialog;
}

// Leaves the compose dialog with a button and waits until the command is done.
async function close(dialog, id, after) {
  await dispatched(page, async () => {
    await ctl(dialog, id).click();
    if (after) await after();
  }, { timeout: 60000 });
}

async function link(text) {
  await dispatched(page, () => view().locator('a', { hasText: new RegExp(`^${text}$`) }).first().click(), { timeout: 60000 });
}

// The rows of a report list as texts.
const reportRows = (dialog, id) => ctl(dialog, id).locator('tr').evaluateAll((trs) =>
  trs.slice(1).map((tr) => [...tr.children].map((td) => td.textContent)));

test('the counter, the split question and the remembered settings, line breaks included, across a restart', async () => {
  await launch({ phone: false });
  const dialog = await openNew();
  const text = ctl(dialog, 1001);
  const counter = ctl(dialog, 1003);
  assert.equal(await counter.textContent(), '0/160 (英文) 1 条');
  await text.fill('a^b');
  await waitText(counter, '4/160 (英文) 1 条');
  await text.fill('你好');
  await waitText(counter, '2/70 (中文) 1 条');
  await text.fill('x'.repeat(161));
  await waitText(counter, '161/160 (英文) 2 条');
  for (const id of [3, 2032, 2033]) await waitEnabled(ctl(dialog, id), false);
  await setBox(ctl(dialog, 1032), true);
  for (const id of [3, 2032, 2033]) await waitEnabled(ctl(dialog, id), true);
  await text.fill('x'.repeat(158) + '~~');
  await waitText(counter, '162/160 (英文) 2 条');
  await ctl(dialog, 2032).click();
  assert.equal((await messageBox(page)).text, '该短消息将被分隔为2条短消息，请确认是否继续？');
  await answerMessageBox(page, '否(N)');
  assert.equal(await dialog.count(), 1);

  // A line break counts two; leaving writes the settings, the text on one line.
  await text.fill('line1\nline2');
  await waitText(counter, '12/160 (英文) 1 条');
  await ctl(dialog, 1002).fill('5550001;');
  await setBox(ctl(dialog, 1033), true);
  await setBox(ctl(dialog, 1004), false);
  await dialog.locator('select[data-ctl="1000"]').selectOption({ index: 4 });
  await waitValue(ctl(dialog, 1002), '5550001;');
  await close(dialog, 2);
  const saved = readIni(app.config)['SMS\\Default'];
  assert.deepEqual(saved, {
    Message: 'line1\\r\\nline2', RecipientAddresses: '5550001;', RequstStatusReport: '0', ValidityPeriod: '4', AutoSplit: '1',
  });

  await app.stop();
  app = await startPhonaria({ dir: path.join(work, 'program') });
  page = await app.openShell();
  const again = await openNew();
  await waitValue(ctl(again, 1001), 'line1\nline2');
  assert.equal(await ctl(again, 1002).inputValue(), '5550001;');
  assert.equal(await ctl(again, 1003).textContent(), '12/160 (英文) 1 条');
  assert.equal(await ctl(again, 1033).locator('input').isChecked(), false);  // flash is never kept
  assert.equal(await ctl(again, 1004).locator('input').isChecked(), false);
  assert.equal(await ctl(again, 1032).locator('input').isChecked(), true);
  assert.equal(await again.locator('select[data-ctl="1000"]').evaluate((s) => s.selectedIndex), 4);
  // The recipients are filled in, so the text edit has the focus.
  await page.waitForFunction(() => document.activeElement?.dataset?.ctl === '1001');
  await close(again, 2);
});

test('insert object: at the caret, over the selection, undoable; headings insert nothing', async () => {
  await launch({ phone: false });
  const dialog = await openNew();
  const text = ctl(dialog, 1001);
  await text.fill('ab');
  await waitText(ctl(dialog, 1003), '2/160 (英文) 1 条');
  await text.evaluate((el) => el.setSelectionRange(1, 1));

  await ctl(dialog, 1043).click();
  const insert = dialogNamed('请选择要插入的对象');
  await insert.waitFor();
  const list = ctl(insert, 1045);
  const heading = list.locator('tr.heading', { hasText: '=== 西门子45系列内置图片 ===' });
  await heading.dblclick();  // headings have no handler at all: nothing is sent
  assert.equal(await list.locator('tr.sel').count(), 0);
  assert.equal(await list.locator('tr.heading').count(), 3);
  assert.equal(await list.locator('tr:not(.heading) img').count(), 50);
  await list.locator('tr', { hasText: 'WOW!' }).click();
  await list.locator('tr.sel', { hasText: 'WOW!' }).waitFor();
  await ctl(insert, 1).click();
  await waitValue(text, 'a"%A04"b');
  await waitText(ctl(dialog, 1003), '8/160 (英文) 1 条');

  // Over a selection, from the Nokia list, by double click.
  await text.evaluate((el) => el.setSelectionRange(0, 1));
  await ctl(dialog, 1043).click();
  await insert.waitFor();
  await setBox(ctl(insert, 1049), true);
  await list.locator('tr', { hasText: '闪烁短信符号' }).waitFor();
  assert.equal(await list.locator('tr').count(), 2);
  await list.locator('tr', { hasText: '闪烁短信符号' }).dblclick();
  await waitValue(text, '\x01"%A04"b');
  await text.press('Control+z');
  await waitValue(text, 'a"%A04"b');
  await waitText(ctl(dialog, 1003), '8/160 (英文) 1 条');
  await close(dialog, 2);
});

test('picker: named and unknown rows, groups saved, overwritten, refused, restored and deleted; then stored on the phone', async () => {
  await launch({ contacts: [WANG, ZHAO, ABE] });
  const dialog = await openNew();
  await ctl(dialog, 1001).fill('group message');
  await ctl(dialog, 1002).fill('13912345678; 123');
  await waitValue(ctl(dialog, 1002), '13912345678; 123');
  await ctl(dialog, 1034).click();
  const picker = dialogNamed('收信人');
  await picker.waitFor();
  await page.waitForFunction(() => document.querySelectorAll('.window [data-ctl="1040"] tr').length === 3);
  assert.deepEqual(await reportRows(picker, 1040), [['Wang', '13912345678'], ['?', '123']]);
  const tree = ctl(picker, 1039);
  assert.deepEqual(await tree.locator('li .label').allTextContents(), ['通讯录', '电话簿', '通讯组']);
  // The VIP first, then by name ignoring case; each number with the picture of its kind.
  await tree.locator('li', { hasText: '通讯录' }).locator('.toggle').click();
  for (const name of ['zhao', 'Wang']) await tree.locator('li', { hasText: name }).locator('.toggle').click();
  await tree.locator('li', { hasText: '5550002' }).waitFor();
  assert.deepEqual(await tree.locator('li').evaluateAll((items) => items.map((li) =>
    [li.querySelector('.label').textContent, li.querySelector('img').getAttribute('src').replace(/.*recipient-(\d)\.svg/, '$1')])), [
    ['通讯录', '5'], ['zhao', '4'], ['5550001', '1'], ['5550002', '2'], ['abe', '0'], ['Wang', '0'], ['13912345678', '3'],
    ['电话簿', '5'], ['通讯组', '5'],
  ]);
  // Numbers are added from the tree; a number already listed is not added twice.
  await tree.locator('li', { hasText: '5550002' }).dblclick();
  await page.waitForFunction(() => document.querySelectorAll('.window [data-ctl="1040"] tr').length === 4);
  await tree.locator('li', { hasText: '13912345678' }).click();
  await waitEnabled(ctl(picker, 1041), true);
  await ctl(picker, 1041).click();
  await tree.locator('li', { hasText: '5550002' }).dblclick();
  await ctl(picker, 1040).locator('tr[data-row="2"]').click();
  await ctl(picker, 1040).locator('tr.sel[data-row="2"]').waitFor();
  assert.deepEqual(await reportRows(picker, 1040), [['Wang', '13912345678'], ['?', '123'], ['zhao', '5550002']]);
  await waitEnabled(ctl(picker, 1042), true);
  await ctl(picker, 1042).click();
  await page.waitForFunction(() => document.querySelectorAll('.window [data-ctl="1040"] tr').length === 3);

  // Save as group: a name with "*" cannot be confirmed, nor a forged "a/b".
  await ctl(picker, 1044).click();
  const input = dialogNamed('通讯组');
  await input.waitFor();
  assert.equal(await ctl(input, 1047).textContent(), '请输入通讯组名:');
  await waitEnabled(ctl(input, 1), false);
  await ctl(input, 1042).fill('a*');
  await ctl(input, 1042).fill('朋友');
  await waitEnabled(ctl(input, 1), true);
  const id = Number(await input.getAttribute('data-modal-id'));
  const forge = (control, type, value) => page.evaluate(([d, c, t, v]) => fetch('/dialog-event', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ dialog: d, control: c, type: t, value: v }),
  }), [id, control, type, value]);
  await forge(1042, 'change', 'a/b');
  await waitEnabled(ctl(input, 1), false);
  await forge(1, 'click', '');
  await ctl(input, 1042).fill('朋友');
  await waitEnabled(ctl(input, 1), true);
  await ctl(input, 1).click();
  const cards = path.join(app.systemFolder, 'Card');
  const group = path.join(cards, '朋友.group');
  await tree.locator('li', { hasText: '朋友' }).waitFor();
  assert.deepEqual(fs.readFileSync(group), Buffer.from('Wang\r\r\n13912345678\r\r\n?\r\r\n123\r\r\n', 'latin1'));
  assert.equal(fs.existsSync(path.join(cards, 'a')), false);
  assert.deepEqual(fs.readdirSync(cards).filter((f) => f.endsWith('.group')), ['朋友.group']);

  // The same name again asks first; No keeps the file.
  await ctl(picker, 1040).locator('tr[data-row="1"]').click();
  await ctl(picker, 1040).locator('tr.sel[data-row="1"]').waitFor();
  await ctl(picker, 1040).press('Delete');
  await page.waitForFunction(() => document.querySelectorAll('.window [data-ctl="1040"] tr').length === 2);
  await ctl(picker, 1044).click();
  await input.waitFor();
  await ctl(input, 1042).fill('朋友');
  await waitEnabled(ctl(input, 1), true);
  await ctl(input, 1).click();
  assert.equal((await messageBox(page)).text, '该通讯组名已经存在，是否覆盖？');
  await answerMessageBox(page, '否(N)');
  assert.equal(fs.readFileSync(group, 'latin1').split('\r\r\n').length, 5);

  // Cleared, then restored from the group; OK is off while the list is empty.
  await ctl(picker, 1048).click();
  await waitEnabled(ctl(picker, 1), false);
  await tree.locator('li', { hasText: '朋友' }).click();
  await waitEnabled(ctl(picker, 1041), true);
  await ctl(picker, 1041).click();
  await page.waitForFunction(() => document.querySelectorAll('.window [data-ctl="1040"] tr').length === 3);
  assert.deepEqual(await reportRows(picker, 1040), [['Wang', '13912345678'], ['?', '123']]);

  // Deleting the group removes its file and its item.
  await tree.locator('li', { hasText: '朋友' }).click();
  await waitEnabled(ctl(picker, 1046), true);
  await ctl(picker, 1046).click();
  await tree.locator('li', { hasText: '朋友' }).waitFor({ state: 'detached' });
  assert.equal(fs.existsSync(group), false);
  await ctl(picker, 1).click();
  await picker.waitFor({ state: 'detached' });
  await waitValue(ctl(dialog, 1002), '13912345678; 123');

  // Stored on the phone: the storage is read again and shows both new messages.
  await close(dialog, 3);
  assert.match(await paneText(page, 'work'), /^共10\/100条短消息$/);
  const texts = await view().locator('a[href^="/sms/id="]').allTextContents();
  assert.equal(texts.filter((t) => t === 'group message').length, 2);
});

test('reply and forward from the message page; a reply writes no settings; one bad recipient fails alone', async () => {
  await launch();
  await link('手机');
  const number = await view().locator('a[href="/sms/id=1"]').evaluate((a) => a.closest('tr').children[1].textContent);
  const original = await view().locator('a[href="/sms/id=1"]').textContent();
  const dialog = dialogNamed('新短消息');

  await view().locator('a[href="/sms/id=1"]').click();
  await page.locator('.popupmenu[data-kind="menu"] .item[data-text="答复"]').click();
  await dialog.waitFor();
  await waitValue(ctl(dialog, 1002), number);
  assert.equal(await ctl(dialog, 1001).inputValue(), `Re: ${original}`);
  await page.waitForFunction(() => document.activeElement?.dataset?.ctl === '1001');
  await close(dialog, 2);
  assert.equal(readIni(app.config)['SMS\\Default'], undefined);

  await view().locator('a[href="/sms/id=1"]').click();
  await page.locator('.popupmenu[data-kind="menu"] .item[data-text="转发"]').click();
  await dialog.waitFor();
  await waitValue(ctl(dialog, 1001), `Fw: [${number}]\n${original}`);
  assert.equal(await ctl(dialog, 1002).inputValue(), '');
  await ctl(dialog, 1002).fill('5550001; x1;');
  await waitValue(ctl(dialog, 1002), '5550001; x1;');
  await close(dialog, 2032);
  assert.equal(await paneText(page, 'work'), '发送短消息(1/1) x1...成功1条, 失败1条');
  assert.equal(readIni(app.config)['SMS\\Default'], undefined);
});
