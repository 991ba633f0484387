// The main frame: tray behaviour on minimise/restore with the automatic SMS check, the
// connection-settings form, the data-folder picker, and exit while a task runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, navigate, waitForPane, waitIdle, messageBox, answerMessageBox, readIni, makeTempDir, dispatched,
} from './lib/harness.mjs';

async function withApp(options, body) {
  const app = await startPhonaria({ testHooks: true, ...options });
  try {
    const page = await app.openShell();
    await body(app, page);
  } finally {
    await app.stop();
    app.cleanup();
  }
}

const trayState = (page) => page.evaluate(() => {
  const s = window.__phonaria.state();
  return { inTray: s.inTray, icon: s.trayIcon, timer: s.checkTimer, title: document.title };
});

test('minimise and restore: the tray icon follows the automatic-check setting', async () => {
  await withApp({}, async (app, page) => {
    // Period 0: minimising shows the idle icon and never checks.
    await page.evaluate(() => window.__phonaria.reportVisibility(true));
    await page.waitForFunction(() => window.__phonaria.state().inTray);
    assert.deepEqual(await trayState(page), { inTray: true, icon: 'idle', timer: false, title: '没有短消息' });
    assert.match(await page.locator('#favicon').getAttribute('href'), /tray-idle\.svg$/);

    // Choosing "5分钟" from the tray menu while in the tray restarts the check timer.
    await page.locator('#tray').click();
    const menu = page.locator('.popupmenu[data-kind="menu"]');
    await menu.waitFor();
    assert.deepEqual(await menu.locator(':scope > .item').evaluateAll((items) => items.map((i) => i.dataset.text)),
      ['检查短消息', '自动检查短消息', '关闭(C)']);
    await menu.locator('.item', { hasText: '自动检查短消息' }).hover();
    const sub = page.locator('body > .popupmenu');
    await sub.waitFor();
    assert.equal(await sub.locator('.item.checked').textContent(), '禁止');
    await sub.locator('.item', { hasText: '5分钟' }).click();
    await page.waitForFunction(() => window.__phonaria.state().checkTimer === true);
    assert.equal(readIni(app.config).SMS.AutoCheckPeriod, '5');
    await page.waitForFunction(() => window.__phonaria.state().trayIcon === 'checking');

    // Restoring leaves the tray and stops the timer; minimising again restarts it.
    await page.evaluate(() => window.__phonaria.reportVisibility(false));
    await page.waitForFunction(() => !window.__phonaria.state().inTray);
    assert.deepEqual(await trayState(page), { inTray: false, icon: 'none', timer: false, title: 'Phonaria' });
    await page.evaluate(() => window.__phonaria.reportVisibility(true));
    await page.waitForFunction(() => window.__phonaria.state().inTray && window.__phonaria.state().checkTimer);
    assert.equal((await trayState(page)).icon, 'checking');
  });
});

test('minimising with the automatic check on and restoring keep the visible page', async () => {
  await withApp({ settings: { SMS: { AutoCheckPeriod: 1 } }, env: { PHONARIA_TEST_MINUTE_MS: '300' } }, async (app, page) => {
    await page.locator('#toolbar .tb', { hasText: '日程' }).click();
    await page.waitForFunction(() => window.__phonaria.state().page === 5);
    await page.evaluate(() => window.__phonaria.reportVisibility(true));
    await page.waitForFunction(() => window.__phonaria.state().inTray && window.__phonaria.state().checkTimer);
    assert.equal(await page.evaluate(() => window.__phonaria.state().page), 5);
    await page.evaluate(() => window.__phonaria.reportVisibility(false));
    await page.waitForFunction(() => !window.__phonaria.state().inTray);
    assert.equal(await page.evaluate(() => window.__phonaria.state().page), 5);
  });
});

// The no-phone icon is the sign that a check ran (and found no phone).
test('the automatic check runs from the tray without changing the visible page', async () => {
    // A "minute" of 300 ms: the check fires soon after minimising. The port names a device that
    // is not there, so the check's silent connection fails at once (a serial port without a
    // phone behind it would take the connection's full time-outs).
    const settings = { SMS: { AutoCheckPeriod: 1 }, Settings: { Port: 1, COM1: '/nonexistent/phonaria-no-phone' } };
    await withApp({ settings, env: { PHONARIA_TEST_MINUTE_MS: '300' } }, async (app, page) => {
      await page.locator('#toolbar .tb', { hasText: '日程' }).click();
      await page.waitForFunction(() => window.__phonaria.state().page === 5);
      await page.evaluate(() => window.__phonaria.reportVisibility(true));
      await page.waitForFunction(() => window.__phonaria.state().inTray && window.__phonaria.state().checkTimer);
      // The check ran, with no phone linked.
      await page.waitForFunction(() => window.__phonaria.state().trayIcon === 'noPhone', null, { timeout: 5000 });
      assert.equal(await page.evaluate(() => window.__phonaria.state().page), 5);
      await page.evaluate(() => window.__phonaria.reportVisibility(false));
      await page.waitForFunction(() => !window.__phonaria.state().inTray);
      assert.equal(await page.evaluate(() => window.__phonaria.state().page), 5);
    });
  });

test('exit while a task runs asks first; No keeps running, Yes exits', async () => {
  await withApp({}, async (app, page) => {
    await navigate(page, 'about:blank/test/sleep=30000');
    await waitForPane(page, 'work', '测试任务运行中');
    await page.locator('#menubar .menu[data-menu="file"]').click();
    await page.locator('.popupmenu .item', { hasText: '退出' }).click();
    let box = await messageBox(page);
    assert.equal(box.text, '程序正在工作，如果现在退出，可能会丢失数据，请确认是否强制退出?');
    assert.deepEqual(box.buttons, ['是(Y)', '否(N)']);
    await answerMessageBox(page, '否(N)');
    // The answer was acted on before an address sent now is processed (and refused: busy).
    await dispatched(page, () => navigate(page, 'about:blank/info/'), { view: false, idle: false });
    assert.equal(app.child.exitCode, null, 'still running');
    assert.equal(await page.evaluate(() => document.body.dataset.busy), 'true');

    await page.locator('#menubar .menu[data-menu="file"]').click();
    await page.locator('.popupmenu .item', { hasText: '退出' }).click();
    box = await messageBox(page);
    await answerMessageBox(page, '是(Y)');
    const result = await app.exited;
    assert.equal(result.code, 0);
    await page.locator('#exited').waitFor();
  });
});

test('exit when idle needs no confirmation and saves the settings', async () => {
  await withApp({}, async (app, page) => {
    await page.locator('#toolbar .tb', { hasText: '电子书' }).click();
    await page.waitForFunction(() => window.__phonaria.state().page === 6);
    await page.locator('#menubar .menu[data-menu="file"]').click();
    await page.locator('.popupmenu .item', { hasText: '退出' }).click();
    const result = await app.exited;
    assert.equal(result.code, 0);
    const ini = readIni(app.config);
    assert.equal(ini.Settings.Page, '6');
    assert.equal(ini.Settings.Maximized, '0');
  });
});

test('the connection-settings form: EXT answered No changes nothing; Yes applies every field', async () => {
  await withApp({ settings: { Settings: { Port: 2, BaudRate: 19200, DisableExtension: 0 }, 'SMS\\Default': { RecipientAddress: '123', Keep: 'x' } } }, async (app, page) => {
    // RecipientAddress is deleted at every start; the rest of the section stays.
    let ini = readIni(app.config);
    assert.equal(ini['SMS\\Default'].RecipientAddress, undefined);
    assert.equal(ini['SMS\\Default'].Keep, 'x');
    const before = fs.readFileSync(app.config, 'utf8');
    assert.equal(await page.locator('#pane-port').textContent(), 'COM2');

    // The form's command is processed once its question is answered.
    let box;
    await dispatched(page, async () => {
      const sent = navigate(page, 'about:blank/info/setport', 'portnum=COM5&baudrate=57600&DTR=on&EXT=on&DOE=on');
      box = await messageBox(page);
      assert.equal(box.text, '如果禁止使用扩展指令，软件将不能使用通讯录、文件管理等功能，请确认是否继续？');
      await answerMessageBox(page, '否(N)');
      await sent;
    });
    assert.equal(fs.readFileSync(app.config, 'utf8'), before);
    assert.equal(await page.locator('#pane-port').textContent(), 'COM2');

    await navigate(page, 'about:blank/INFO/SETPORT', 'portnum=COM5&baudrate=57600&DTR=on&EXT=on');
    await messageBox(page);
    await answerMessageBox(page, '是(Y)');
    box = await messageBox(page);
    assert.equal(box.text, '连接参数已更改成功。');
    assert.equal(box.icon, 'information');
    await answerMessageBox(page, '确定');
    ini = readIni(app.config);
    assert.deepEqual([ini.Settings.Port, ini.Settings.BaudRate, ini.Settings.DTR, ini.Settings.DisableExtension, ini.Settings.DisconnectOnError],
      ['5', '57600', '1', '1', '0']);
    await waitForPane(page, 'port', 'COM5');
    await waitForPane(page, 'speed', '57600');

    // The infrared choice: "红外线" and an empty speed pane; no baud rate keeps the old one.
    await navigate(page, 'about:blank/info/setport', 'portnum=%BA%EC%CD%E2');
    await messageBox(page);
    await answerMessageBox(page, '确定');
    await waitForPane(page, 'port', '红外线');
    assert.equal(await page.locator('#pane-speed').textContent(), '');
    assert.equal(readIni(app.config).Settings.BaudRate, '57600');
  });
});

// Opens the system-folder dialog on a fresh program, with a new temporary folder to choose.
async function withSystemFolderDialog(body) {
  const chosen = makeTempDir('phonaria-data-');
  try {
    await withApp({}, async (app, page) => {
      await navigate(page, 'about:blank/settings=systemfolder');
      await body(app, page, page.locator('.window[data-kind="folder"]'), chosen);
    });
  } finally {
    fs.rmSync(chosen, { recursive: true, force: true });
  }
}

test('settings=systemfolder stores the chosen folder for the next start', async () => {
  await withSystemFolderDialog(async (app, page, dialog, chosen) => {
    await dialog.waitFor();
    assert.equal(await dialog.locator('.caption').textContent(), '选择系统所在目录');
    await page.waitForFunction(() => document.querySelector('.window[data-kind="folder"] .path').value !== '');
    assert.equal(await dialog.locator('.path').inputValue(), app.systemFolder);
    await dialog.locator('.path').fill(chosen);
    await dialog.locator('.path').press('Enter');
    await page.waitForFunction((want) => document.querySelector('.window[data-kind="folder"] .path').value === want, fs.realpathSync(chosen));
    await dialog.locator('.ok').click();
    const box = await messageBox(page);
    assert.equal(box.text, `系统目录已更改到:\n${fs.realpathSync(chosen)}/\n重新启动本程序后生效。`);
    await answerMessageBox(page, '确定');
    assert.equal(readIni(app.config).Settings.SystemFolder, `${fs.realpathSync(chosen)}/`);
    assert.ok(fs.existsSync(app.systemFolder), 'the running program keeps its folder');
  });
});

test('a folder typed in the location and confirmed at once is the one chosen', async () => {
  await withSystemFolderDialog(async (app, page, dialog, chosen) => {
    await page.waitForFunction(() => document.querySelector('.window[data-kind="folder"] .path')?.value);
    // No Enter and no wait for the listing: OK itself must go to the typed folder.
    await dialog.locator('.path').fill(chosen);
    await dialog.locator('.ok').click();
    const box = await messageBox(page);
    assert.equal(box.text, `系统目录已更改到:\n${fs.realpathSync(chosen)}/\n重新启动本程序后生效。`);
    await answerMessageBox(page, '确定');
    assert.equal(readIni(app.config).Settings.SystemFolder, `${fs.realpathSync(chosen)}/`);
  });
});
