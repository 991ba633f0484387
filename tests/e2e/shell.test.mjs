// The main window: toolbar, status panes, page switching, dispatch edge cases, view
// commands and the host's context menu.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, paneText, waitForPane, navigate, waitIdle, readIni, settle, dispatched,
} from './lib/harness.mjs';

const TOOLBAR = ['手机信息', '短消息', '图片', '铃声', '通讯录', '日程', '电子书', '浏览器', '帮助'];

let app;
let page;

before(async () => {
  app = await startPhonaria({ testHooks: true, settings: { Settings: { Page: 9 } } });
  page = await app.openShell();
});

after(async () => {
  if (app) {
    await app.stop();
    app.cleanup();
  }
});

async function titleBar() {
  return viewFrame(page).locator('b').first().textContent();
}

async function pressedButton() {
  return page.locator('#toolbar .tb.pressed span').textContent();
}

test('the main window shows the toolbar and the status panes', async () => {
  const labels = await page.locator('#toolbar .tb span').allTextContents();
  assert.deepEqual(labels, TOOLBAR);
  assert.equal(await page.locator('#disconnect').getAttribute('title'), '断开连接');
  assert.equal(await page.locator('#disconnect').isDisabled(), true, 'no phone link is open');
  assert.equal(await paneText(page, 'phone'), '移动电话');
  assert.equal(await paneText(page, 'port'), 'COM1');
  assert.equal(await paneText(page, 'speed'), '115200');
  // Page=9 in the settings starts on the information page.
  assert.equal(await titleBar(), '手机信息');
  assert.equal(await pressedButton(), '手机信息');
});

test('every toolbar button shows its page', async () => {
  for (const [index, label] of [...TOOLBAR.entries()].slice(1).concat([[0, TOOLBAR[0]]])) {
    await page.locator('#toolbar .tb', { hasText: label }).click();
    await page.waitForFunction((want) => document.querySelector('#toolbar .tb.pressed span')?.textContent === want, label);
    await settle(page);
    assert.equal(await page.evaluate(() => window.__phonaria.state().page), index);
    // The view shows a document (pages that could not reach the phone keep the last one).
    await page.waitForFunction(() => window.__phonaria.state().loadedVersion > 0);
    assert.notEqual((await viewFrame(page).locator('body').textContent()).trim(), '');
  }
});

test('entering the explorer removes the view scroll bars; leaving brings them back', async () => {
  await page.locator('#toolbar .tb', { hasText: '浏览器' }).click();
  await page.waitForFunction(() => window.__phonaria.state().scrollbars === false);
  await page.locator('#toolbar .tb', { hasText: '日程' }).click();
  await page.waitForFunction(() => window.__phonaria.state().scrollbars === true && window.__phonaria.state().page === 5);
  assert.equal(await page.locator('#filepane').isHidden(), true);
});

test('dispatch: addresses that name no page, missing slashes and the byte 1', async () => {
  await page.locator('#toolbar .tb', { hasText: '手机信息' }).click();
  await page.waitForFunction(() => window.__phonaria.state().page === 0);
  // about:blank/vcardx/ names no page: the view navigates normally (an empty page).
  await navigate(page, 'about:blank/vcardx/');
  await page.waitForFunction(() => window.__phonaria.state().loadedVersion === -1);
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), 0);
  // about:blank/vcalendar/ reaches the calendar, not the contacts page.
  await navigate(page, 'about:blank/vcalendar/');
  await page.waitForFunction(() => window.__phonaria.state().page === 5);
  await page.waitForFunction(() => window.__phonaria.state().loadedVersion > 0);
  assert.equal(await titleBar(), '日程');
  // about:blank/info without the trailing slash is not dispatched.
  await dispatched(page, () => navigate(page, 'about:blank/info'), { view: false });
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), 5);
  // An address cut at a byte of value 1 dispatches as if it ended there.
  await navigate(page, 'about:blank/vcard/\u0001/info/');
  await page.waitForFunction(() => window.__phonaria.state().page === 4);
  // A text that is not exactly a command of the page does nothing, not even switch pages.
  await dispatched(page, () => navigate(page, 'about:blank/sms/READ=CHECK'), { view: false });
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), 4);
  await dispatched(page, () => navigate(page, 'about:blank/info/readsomething'), { view: false });
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), 4);
  // Outside pages never open inside the view.
  await dispatched(page, () => navigate(page, 'http://example.invalid/'), { view: false });
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), 4);
});

test('hover labels: sort links, busy state and other pages', async () => {
  await page.locator('#toolbar .tb', { hasText: '手机信息' }).click();
  await page.waitForFunction(() => window.__phonaria.state().page === 0);
  const label = async (address) => page.evaluate(async (a) => (await (await fetch('/label?a=' + encodeURIComponent(a))).json()).text, address);
  assert.equal(await label('about:blank/info/sort=2'), '按该列排序');
  assert.equal(await label('about:blank/info/sortorder=1'), '按升降序排序');
  assert.equal(await label('about:blank/sms/sort=2'), '');
  assert.equal(await label('about:blank/info/a...b'), '就绪');
  assert.equal(await label('res:whatever'), 'res:whatever');
});

test('F5, copy, select all, print and the context menu', async () => {
  await waitIdle(page);
  await dispatched(page, () => page.locator('#toolbar .tb', { hasText: '手机信息' }).click());
  await settle(page);
  const before = await page.evaluate(() => window.__phonaria.state().loadedVersion);
  // F5 reloads the view (same document version, a fresh load).
  await page.evaluate(() => { window.__loads = 0; document.querySelector('#view').addEventListener('load', () => { window.__loads += 1; }); });
  await page.locator('#toolbar').click({ position: { x: 900, y: 10 } });
  await page.keyboard.press('F5');
  await page.waitForFunction(() => window.__loads >= 1);
  assert.equal(await page.evaluate(() => window.__phonaria.state().loadedVersion), before);

  // Select all (Ctrl+A in the view) then copy from the context menu: plain text only.
  const frame = page.frame({ name: 'view' });
  await frame.locator('body').click();
  await page.keyboard.press('Control+A');
  const selected = await frame.evaluate(() => document.getSelection().toString());
  assert.match(selected, /手机信息/);
  await frame.locator('b').first().click({ button: 'right' });
  const menu = page.locator('.popupmenu[data-kind="menu"]');
  await menu.waitFor();
  assert.deepEqual(await menu.locator('.item').evaluateAll((items) => items.map((i) => i.dataset.text)), ['拷贝(C)', '打印(P)', '刷新(P)']);
  await frame.evaluate(() => document.getSelection().selectAllChildren(document.body));
  await menu.locator('.item', { hasText: '拷贝' }).click();
  await page.waitForFunction(() => window.__phonaria.lastCopied() !== null);
  assert.match(await page.evaluate(() => window.__phonaria.lastCopied()), /手机信息/);

  // Print from the File menu prints the view.
  await frame.evaluate(() => { window.__printed = 0; window.print = () => { window.__printed += 1; }; });
  await page.locator('#menubar .menu[data-menu="file"]').click();
  await page.locator('.popupmenu .item', { hasText: '打印' }).click();
  await frame.waitForFunction(() => window.__printed === 1);
});

test('page scripts are called with their arguments; missing ones are skipped', async () => {
  await navigate(page, 'about:blank/test/script');
  await viewFrame(page).locator('#out', { hasText: 'hello 中文 二' }).waitFor();
});

test('the page index persists in the settings file at exit', async () => {
  await page.locator('#toolbar .tb', { hasText: '铃声' }).click();
  await page.waitForFunction(() => window.__phonaria.state().page === 3);
  const temp = path.join(app.systemFolder, 'temp~');
  fs.mkdirSync(path.join(temp, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(temp, 'sub', 'x.tmp'), 'x');
  const result = await app.stop();
  assert.equal(result.code, 0);
  assert.equal(readIni(app.config).Settings.Page, '3');
  assert.equal(fs.existsSync(temp), false, 'temp~ is removed at exit');
  assert.equal(fs.existsSync(app.systemFolder), true);
});
