// The calendar page in the browser against the simulated phone: reading, adding through the
// event dialog, the alarm toggle, deleting on the phone with its question, hostile texts
// from the phone, and the table's pictures. Each test starts its own program on a copy of the
// small test image.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, messageBox, answerMessageBox, makeTempDir, sourceDir, waitFor, waitForPane,
} from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';

const TIMEOUT = 120000;
const HOSTILE = 'BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:PHONE CALL\r\n' +
  'DESCRIPTION:<img src=x onerror=alert(1)>\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n';

let app;
let page;
let dir;
let sim;

afterEach(async () => {
  if (app) { await app.stop(); app.cleanup(); app = null; }
  if (sim) { await sim.stop(); sim = null; }
});

const view = () => viewFrame(page);
// The list's rows, in every part of its table.
const ROWS = 'table.list tr:has(td)';
const status = () => page.evaluate(() => window.__phonaria.state().status || '');

// The program on a copy of the small image whose calendar folder holds `entries`.
async function launch(entries) {
  dir = makeTempDir('calendar-e2e-');
  const image = path.join(dir, 'image');
  fs.cpSync(path.join(sourceDir, 'sim', 'images', 'test-small'), image, { recursive: true });
  const cal = path.join(image, 'files', 'telecom', 'cal');
  fs.rmSync(cal, { recursive: true, force: true });
  fs.mkdirSync(cal, { recursive: true });
  for (const [name, text] of Object.entries(entries)) fs.writeFileSync(path.join(cal, name), text);
  app = await startPhonaria({ dir, settings: { Settings: { Page: 5 } }, args: ['--simulate', image] });
  page = await app.openShell();
  page.on('dialog', (d) => { assert.fail(`a script ran: ${d.message()}`); });
  await dispatched(page, () => page.locator('#toolbar .tb', { hasText: '日程' }).click());
}

async function click(text) {
  await dispatched(page, () => view().locator('a', { hasText: text }).first().click(), { timeout: 60000 });
}

// The rows as [local, phone, alarm, description, category, repeat, start, end].
async function rows() {
  return view().locator(ROWS).evaluateAll((trs) => trs.map((tr) => Array.from(tr.querySelectorAll('td')).map((td, i) => {
    if (i < 3) {
      if (td.classList.contains('m1')) return 1;
      return td.classList.contains('m0') ? 0 : '-';
    }
    return td.innerText;
  })));
}

async function rowOf(description) {
  const all = await rows();
  const index = all.findIndex((r) => r[3] === description);
  assert.ok(index >= 0, `${description} in ${JSON.stringify(all)}`);
  return { row: all[index], locator: view().locator(ROWS).nth(index) };
}

const dialog = () => page.locator('.window[data-kind="dialog"]');
const control = (id) => dialog().locator(`[data-ctl="${id}"]`);

test('the phone is read, an entry is added through the dialog, its alarm toggled, a phone entry deleted', { timeout: TIMEOUT }, async () => {
  await launch({
    '1.vcs': fs.readFileSync(path.join(sourceDir, 'sim/images/test-small/files/telecom/cal/1.vcs')),
    '3.vcs': HOSTILE,
  });
  await click('读出手机日程');
  assert.equal(await status(), '从手机读出共2/2条日程');
  const hostile = await rowOf('<img src=x onerror=alert(1)>');
  assert.deepEqual(hostile.row.slice(0, 5), [0, 1, 0, '<img src=x onerror=alert(1)>', '电话']);
  assert.equal(await view().locator('img[src="x"]').count(), 0);

  // Add: the weekday boxes follow the repeat list; the entry goes to both sides.
  await dispatched(page, async () => {
    await view().locator('a[href="/vcalendar/new"]').click();
    await dialog().waitFor();
    assert.equal(await control(1040).locator('input').isDisabled(), true);
    await control(1006).selectOption({ index: 2 });
    await page.waitForFunction(() => !document.querySelector('.window[data-kind="dialog"] [data-ctl="1040"] input').disabled);
    assert.equal(await control(1013).getAttribute('type'), 'date');
    await control(1013).fill('2030-06-03');
    await control(1012).fill('8:05');
    await control(1017).fill('2030-06-03');
    await control(1016).fill('9:00');
    await control(1042).locator('input').setChecked(true);
    await control(1015).fill('周五例会');
    await control(1018).locator('input').setChecked(false);
    await control(1).click();
  });
  assert.equal(await status(), '保存日程成功');
  let added = await rowOf('周五例会');
  assert.deepEqual(added.row, [1, 1, 0, '周五例会', '备忘', '每周 五', '2030-06-03 08:05:00', '2030-06-03 09:00:00']);
  const local = path.join(dir, 'home', 'Phonaria', 'Calendar', '1.vcs');
  assert.match(fs.readFileSync(local, 'latin1'), /RRULE:W1 FR\r\n/);
  assert.doesNotMatch(fs.readFileSync(local, 'latin1'), /DALARM/);

  // The alarm toggle saves both sides.
  await dispatched(page, () => added.locator.locator('td').nth(2).click());
  added = await rowOf('周五例会');
  assert.equal(added.row[2], 1);
  assert.match(fs.readFileSync(local, 'latin1'), /DALARM:20300603T080500Z\r\n/);

  // A phone-only entry is deleted after the question.
  const meeting = await rowOf('Meeting');
  await dispatched(page, async () => {
    await meeting.locator.locator('td').nth(1).click();
    assert.deepEqual(await messageBox(page), { text: '是否删除日程:\nMeeting', icon: 'question', buttons: ['是(Y)', '否(N)'] });
    await answerMessageBox(page, '是');
  });
  assert.equal(await status(), '操作成功');
  assert.ok(!(await rows()).some((r) => r[3] === 'Meeting'));
  // Read again: the phone holds the new entry and the hostile one, not the deleted one.
  await click('读出手机日程');
  assert.equal(await status(), '从手机读出共2/2条日程');
  assert.deepEqual((await rowOf('周五例会')).row.slice(0, 3), [1, 1, 1]);
});

test('every picture of a calendar with an alarm entry loads', { timeout: TIMEOUT }, async () => {
  await launch({
    '1.vcs': 'BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:MEETING\r\nDESCRIPTION:wake up\r\n' +
      'DTSTART:20300603T080500Z\r\nDTEND:20300603T090000Z\r\nDALARM:20300603T080500Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n',
  });
  await click('读出手机日程');
  assert.deepEqual((await rowOf('wake up')).row.slice(0, 3), [0, 1, 1]);
  // A picture that failed to load decodes to nothing.
  const pictures = await view().locator('img').evaluateAll((images) => Promise.all(images.map(
    (img) => img.decode().then(() => ({ src: img.getAttribute('src'), width: img.naturalWidth }), () => ({ src: img.getAttribute('src'), width: 0 })))));
  assert.ok(pictures.some((p) => p.src.endsWith('/bell.png')), JSON.stringify(pictures));
  assert.deepEqual(pictures.filter((p) => p.width === 0), []);
});

test("a row's marks and description act as links: the status bar names them, Tab and Enter open the entry", { timeout: TIMEOUT }, async () => {
  await launch({
    '1.vcs': fs.readFileSync(path.join(sourceDir, 'sim/images/test-small/files/telecom/cal/1.vcs')),
    '3.vcs': HOSTILE,
  });
  await click('读出手机日程');
  const meeting = await rowOf('Meeting');
  for (const [column, label] of [[0, '同步到本地/从本地删除'], [1, '同步到手机/从手机删除'], [2, '开启/关闭闹钟'], [3, '编辑日程']]) {
    await meeting.locator.locator('td').nth(column).hover();
    await waitForPane(page, 'message', label, 10000);
  }
  // Off the row the label goes; a plain cell has none.
  await meeting.locator.locator('td').nth(4).hover();
  await page.waitForFunction(() => document.querySelector('#pane-message').textContent ===
    (window.__phonaria.state().message || '就绪'), null, { timeout: 10000 });
  // From the last header link, Tab reaches the first row's description; Enter opens it.
  const first = (await rows())[0][3];
  await view().locator('th a').last().focus();
  await page.keyboard.press('Tab');
  assert.equal(await view().locator('td.lk').first().evaluate((td) => td === document.activeElement), true);
  await dispatched(page, async () => {
    await page.keyboard.press('Enter');
    await dialog().waitFor();
    assert.equal(await control(1015).inputValue(), first);
    await control(2).click();
  });
});

test('an empty phone calendar reads as none of none; a one-time entry in the past is refused', { timeout: TIMEOUT }, async () => {
  await launch({});
  await click('读出手机日程');
  assert.equal(await status(), '从手机读出共0/0条日程');
  assert.match(await view().locator('body').innerText(), /没有日程/);
  await dispatched(page, async () => {
    await view().locator('a[href="/vcalendar/new"]').click();
    await dialog().waitFor();
    await control(1013).fill('2001-01-01');
    await control(1017).fill('2001-01-01');
    await control(1).click();
    assert.equal((await messageBox(page)).text, '日程的时间已过，闹铃无效');
    await answerMessageBox(page, '确定');
    await control(2).click();
  });
  assert.match(await view().locator('body').innerText(), /没有日程/);
});

test('on a phone without the file extension a failed count leaves the calendar unread and nothing is copied', { timeout: TIMEOUT }, async () => {
  dir = makeTempDir('calendar-e2e-');
  sim = await startPhonesim(dir, { image: 'test-small', args: ['--model', 'S35'] });
  const calendar = path.join(dir, 'program', 'home', 'Phonaria', 'Calendar');
  fs.mkdirSync(calendar, { recursive: true });
  fs.writeFileSync(path.join(calendar, '1.vcs'),
    'BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:MEETING\r\nDESCRIPTION:local one\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n');
  app = await startPhonaria({ dir: path.join(dir, 'program'), settings: { Settings: { Port: 1, COM1: sim.device, Page: 5 } } });
  page = await app.openShell();
  page.on('dialog', (d) => { assert.fail(`a script ran: ${d.message()}`); });
  await dispatched(page, () => page.locator('#toolbar .tb', { hasText: '日程' }).click());
  assert.equal(await sim.control('fault error:^SBNR=?'), 'ok');
  await click('读出手机日程');
  assert.equal(await status(), '读取日程信息失败');
  await dispatched(page, async () => {
    await view().locator('a[href="/vcalendar/sync=mobile"]').click();
    assert.equal((await messageBox(page)).text, '同步日程前必须先读出手机中的日程。');
    await answerMessageBox(page, '确定');
  });
  assert.equal(sim.file('telecom/cal/2.vcs'), null);

  // Once read, the local entry goes to the first free object.
  assert.equal(await sim.control('clear'), 'ok');
  await click('读出手机日程');
  assert.match(await status(), /^从手机读出共1\/\d+条日程$/);
  await click('同步到手机');
  assert.equal(await status(), '日程已全部同步到手机');
  // The phone writes what it was sent back into its image folder a moment after it answered.
  await waitFor('the entry in the phone image', () => /DESCRIPTION:local one\r\n/.test(String(sim.file('telecom/cal/2.vcs'))));
  assert.deepEqual((await rowOf('local one')).row.slice(0, 2), [1, 1]);
});
