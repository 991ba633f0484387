// The information page in the browser: readings of the simulated phone, the settings
// form, the connection test over simulated devices, and the clock synchronisations.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';
import {
  startPhonaria, viewFrame, navigate, messageBox, answerMessageBox, waitIdle, readIni, dispatched,
  buildDir, sourceDir, makeTempDir,
} from './lib/harness.mjs';

const TIMEOUT = 120000;

// Devices of tests/info/info_test_rig: resolves to their paths in argument order.
async function startRig(devices) {
  const rig = spawn(path.join(buildDir, 'tests', 'info', 'info_test_rig'), devices, {
    env: { ...process.env, PHONARIA_SOURCE_DIR: sourceDir, ASAN_OPTIONS: process.env.ASAN_OPTIONS || 'detect_leaks=0' },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: rig.stdout });
  const paths = [];
  await new Promise((resolve, reject) => {
    lines.on('line', (line) => { if (line === 'ready') resolve(); else paths.push(line); });
    rig.on('exit', (code) => reject(new Error(`info_test_rig exited with ${code}`)));
  });
  return { paths, stop: () => { rig.stdin.end(); } };
}

// A daytime server on a free loopback port; its answer is switched by the test:
// 'good' (the given line), 'garbage' or 'silent' (accepts and never answers).
async function startDaytime(line) {
  const sockets = new Set();
  const daytime = { mode: 'good' };
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
    if (daytime.mode === 'good') socket.end(line);
    else if (daytime.mode === 'garbage') socket.end('HTTP/1.0 400 Bad Request\r\n\r\nnothing here\r\n');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  daytime.port = server.address().port;
  daytime.close = () => { for (const s of sockets) s.destroy(); server.close(); };
  return daytime;
}

// The work-status text (the message pane shows hover labels over it).
const statusText = (page) => page.evaluate(() => window.__phonaria.state().status || '');

// Runs `action` (a click or a navigation that starts a command) and waits until its
// result is shown: a new document in the view, or — for a command that leaves the page —
// the work-status text `expected`; then the program must be idle and show `expected`.
async function runTask(page, action, expected, timeout = 60000) {
  // The status may already read `expected` from an earlier task: wait for this command's end.
  await dispatched(page, action, { timeout });
  if (expected !== undefined) assert.equal(await statusText(page), expected);
}

// Shows an information view freshly (by way of another page, so that the document
// always changes even when the view looks as before).
async function showInfoView(page, command) {
  await runTask(page, () => navigate(page, 'about:blank/help/version'));
  await runTask(page, () => navigate(page, `about:blank/info/${command}`));
}

// Waits until the work-status text is `expected`.
async function waitForStatus(page, expected, timeout = 60000) {
  await page.waitForFunction((want) => window.__phonaria.state().status === want, expected, { timeout });
}

const frameText = async (page) => viewFrame(page).locator('body').innerText();

// The value cell of the row labelled `label` (a plain-text label) in the view's table.
function cell(page, label) {
  return viewFrame(page).locator(`td[width="100"]:text-is("${label}") + td`);
}

// The text of the value next to the label `label` (labels may carry markup), spaces
// normalised; waits for the view's document to show such a row.
async function rowValue(page, label, timeout = 30000) {
  const deadline = Date.now() + timeout;
  let rows = [];
  for (;;) {
    try {
      const frame = page.frame({ url: /\/doc/ });
      const settled = await page.evaluate(() => {
        const s = window.__phonaria.state();
        return s.loadedVersion === s.wantedVersion;
      });
      if (frame && settled) {
        rows = await frame.evaluate(() => Array.from(document.querySelectorAll('td[width="100"]'))
          .map((td) => [td.textContent, td.nextElementSibling ? td.nextElementSibling.innerText : null]));
        const row = rows.find(([l]) => l === label);
        if (row) return row[1].replace(/\u00a0/g, ' ').trim();
      }
    } catch (e) { /* the view was navigating */ }
    if (Date.now() > deadline) assert.fail(`no row ${label} in ${JSON.stringify(rows)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('reading the information shows the simulated phone', { timeout: TIMEOUT }, async () => {
  const app = await startPhonaria({ args: ['--simulate'] });
  try {
    const page = await app.openShell();
    // A fresh installation opens on this page, with nothing read yet.
    assert.match(await frameText(page), /生产厂商/);
    await runTask(page, () => viewFrame(page).locator('a', { hasText: '手机信息' }).first().click(), '读取信息完成');
    const view = viewFrame(page);
    const value = (label) => rowValue(page, label);
    assert.equal(await value('生产厂商'), 'SIEMENS');
    assert.equal(await rowValue(page, '手机型号'), 'S55');
    assert.equal(await value('手机版本'), '21');
    assert.equal(await value('序列号(IMEI)'), '350123456789012');
    assert.equal(await value('IMSI'), '460001234567890');
    assert.equal(await value('电池'), '80%');
    assert.equal(await value('信号'), '-65 dBm');
    assert.equal(await value('信息中心号码'), '+8613800100500');
    // The battery gauge (80%: level 5 of 6) and four signal bars.
    const gauge = await cell(page, '电池').locator('img').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('src')));
    assert.deepEqual(gauge, ['left-empty', 'segment-edge', 'segment-full', 'segment-full', 'segment-full', 'segment-full',
      'right-full'].map((n) => `/res/info/battery-${n}.png`));
    const bars = await cell(page, '信号').locator('img').getAttribute('src');
    assert.equal(bars, '/res/info/signal-4.png');
    // The pictures are served.
    const pieces = ['left', 'right', 'segment'].flatMap((p) => [`${p}-empty`, `${p}-full`]).concat('segment-edge');
    for (const name of pieces.map((p) => `battery-${p}`).concat([0, 1, 2, 3, 4].map((n) => `signal-${n}`))) {
      const ok = await view.locator('body').evaluate(async (_, url) => (await fetch(url)).ok, `/res/info/${name}.png`);
      assert.ok(ok, `picture ${name}`);
    }
    // Counts, each a link to the page that reads them.
    const links = await view.locator('table.BodyText a, table[class=BodyText] a').evaluateAll(
      (as) => as.map((a) => [a.getAttribute('href'), a.textContent]));
    const hrefs = new Map(links.filter(([h]) => !h.startsWith('/info/')));
    assert.match(hrefs.get('/sms/read=sim') ?? '', /^\d+\/30$/);
    assert.match(hrefs.get('/sms/read=mobile') ?? '', /^\d+\/100$/);
    assert.ok(links.some(([h, t]) => h === '/vcard/read=phonebook' && /^\d+\/250$/.test(t)), JSON.stringify(links));
    assert.ok(links.some(([h, t]) => h === '/vcard/read=phonebook' && /^\d+\/500$/.test(t)), JSON.stringify(links));
    assert.ok(hrefs.has('/vcard/read=vcard'), JSON.stringify(links));
    // Other views and back: the readings stay.
    await runTask(page, () => navigate(page, 'about:blank/info/help'));
    assert.match(await frameText(page), /自动检测和设置手机的连接设备/);
    await runTask(page, () => navigate(page, 'about:blank/help/version'));
    await runTask(page, () => navigate(page, 'about:blank/info/'));
    assert.match(await frameText(page), /自动检测和设置手机的连接设备/);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test('the settings form writes the connection settings', { timeout: TIMEOUT }, async () => {
  const app = await startPhonaria({ settings: { Settings: { Port: 1, BaudRate: 115200, DTR: 0, DisableExtension: 0, DisconnectOnError: 1 } } });
  try {
    const page = await app.openShell();
    await runTask(page, () => viewFrame(page).locator('a', { hasText: '手动设置' }).click());
    const view = viewFrame(page);
    assert.equal(await view.locator('select[name=portnum]').inputValue(), 'COM1');
    // The list names the device behind each port; the value posted stays the port's name.
    assert.equal(await view.locator('select[name=portnum] option[value=COM5]').textContent(), 'COM5 (/dev/ttyUSB0)');
    await view.locator('select[name=portnum]').selectOption({ label: 'COM3 (/dev/ttyS2)' });
    await view.locator('select[name=baudrate]').selectOption('57600');
    await view.locator('input[name=DTR]').check();
    await view.locator('input[name=DOE]').uncheck();
    // Each submission is processed once its boxes are answered.
    let box;
    await dispatched(page, async () => {
      await view.locator('input[name=portsetting]').click();
      box = await messageBox(page);
      assert.equal(box.text, '连接参数已更改成功。');
      await answerMessageBox(page, '确定');
    });
    let ini = readIni(app.config).Settings;
    assert.equal(ini.Port, '3');
    assert.equal(ini.BaudRate, '57600');
    assert.equal(ini.DTR, '1');
    assert.equal(ini.DisconnectOnError, '0');
    assert.equal(ini.DisableExtension, '0');

    // Disabling the extensions asks first; No changes nothing.
    await showInfoView(page, 'settings');
    assert.equal(await view.locator('select[name=portnum]').inputValue(), 'COM3');
    assert.equal(await view.locator('select[name=baudrate]').inputValue(), '57600');
    await view.locator('select[name=portnum]').selectOption('红外线');
    await view.locator('input[name=EXT]').check();
    await dispatched(page, async () => {
      await view.locator('input[name=portsetting]').click();
      box = await messageBox(page);
      assert.equal(box.icon, 'question');
      assert.match(box.text, /禁止使用扩展指令/);
      await answerMessageBox(page, '否(N)');
    });
    ini = readIni(app.config).Settings;
    assert.equal(ini.Port, '3');
    assert.equal(ini.DisableExtension, '0');

    await showInfoView(page, 'settings');
    await view.locator('select[name=portnum]').selectOption('红外线');
    await view.locator('input[name=EXT]').check();
    await dispatched(page, async () => {
      await view.locator('input[name=portsetting]').click();
      box = await messageBox(page);
      assert.match(box.text, /禁止使用扩展指令/);
      // The confirmation follows at once, in place of the question.
      await page.locator('.window[data-kind="msgbox"] .buttons button', { hasText: '是(Y)' }).click();
      await page.locator('.window[data-kind="msgbox"] .text', { hasText: '连接参数已更改成功。' }).waitFor({ timeout: 20000 });
      await answerMessageBox(page, '确定');
    });
    ini = readIni(app.config).Settings;
    assert.equal(ini.Port, '0');
    assert.equal(ini.DisableExtension, '1');
    await showInfoView(page, 'settings');
    assert.equal(await view.locator('select[name=portnum]').inputValue(), '红外线');
    assert.ok(await view.locator('input[name=EXT]').isChecked());
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test('the connection test finds the phones and tells the other devices apart', { timeout: 240000 }, async () => {
  const rig = await startRig(['held', 'slow:6688', 'phone:S55:silence:1', 'phone:MODEM', 'phone:S55']);
  const [held, slow, silent, modem, second] = rig.paths;
  const missing = path.join(makeTempDir('phonaria-info-'), 'missing');
  const app = await startPhonaria({
    settings: {
      Settings: {
        Port: 1, BaudRate: 115200, IrDevice: missing,
        COM1: missing, COM2: held, COM3: slow, COM4: silent, COM5: modem, COM6: second, COM7: missing, COM8: missing,
      },
    },
  });
  try {
    const page = await app.openShell();
    await viewFrame(page).locator('a', { hasText: '自动检测' }).click();
    // COM3 answers at 57600 after 115200 failed, and COM6 later: both times go on.
    for (let i = 0; i < 2; i++) {
      const box = await messageBox(page, 120000);
      assert.equal(box.text, '已成功检测到手机，是否继续测试其它连接设备？');
      assert.equal(box.icon, 'question');
      if (i === 0) {
        const ini = readIni(app.config).Settings;
        assert.equal(ini.Port, '3');
        assert.equal(ini.BaudRate, '57600');
      }
      await answerMessageBox(page, '是(Y)');
    }
    await waitForStatus(page, '自动检测手机连接完成', 120000);
    await waitIdle(page);
    // Each port is named with the device behind it.
    const devices = { 红外线: missing, COM1: missing, COM2: held, COM3: slow, COM4: silent, COM5: modem, COM6: second, COM8: missing };
    const value = (name) => rowValue(page, `${name} (${devices[name]})`);
    assert.equal(await value('红外线'), '不可用');
    assert.equal(await value('COM1'), '不可用');
    assert.equal(await value('COM2'), '端口被占用');
    assert.equal(await value('COM3'), '连接到手机(波特率57600)');
    assert.equal(await value('COM4'), '没有回应');
    assert.equal(await value('COM5'), '未知设备');
    assert.equal(await value('COM6'), '连接到手机(波特率115200) 设置为当前使用设备');
    assert.equal(await value('COM8'), '不可用');
    // Only the first phone was saved; the second is offered.
    let ini = readIni(app.config).Settings;
    assert.equal(ini.Port, '3');
    assert.equal(ini.BaudRate, '57600');
    await runTask(page, () => viewFrame(page).locator('a', { hasText: '设置为当前使用设备' }).click());
    ini = readIni(app.config).Settings;
    assert.equal(ini.Port, '6');
    assert.equal(ini.BaudRate, '115200');
    assert.equal(await value('COM6'), '连接到手机(波特率115200)');
    assert.match(await value('COM3'), /设置为当前使用设备/);
    // A port number outside the table changes nothing.
    await navigate(page, 'about:blank/info/port=9');
    await navigate(page, 'about:blank/info/port=-1');
    await runTask(page, () => navigate(page, 'about:blank/info/help'));
    ini = readIni(app.config).Settings;
    assert.equal(ini.Port, '6');
    assert.equal(ini.BaudRate, '115200');
    // The phone found is the one used from now on.
    await runTask(page, () => navigate(page, 'about:blank/info/read'), '读取信息完成');
    assert.equal(await rowValue(page, '手机型号'), 'S55');
  } finally {
    await app.stop();
    app.cleanup();
    rig.stop();
  }
});

test('the phone clock: read, set from the PC and from a time server', { timeout: 180000 }, async () => {
  const daytime = await startDaytime('\n55102 09-09-28 10:15:42 50 0 0 721.2 UTC(NIST) * \n');
  const app = await startPhonaria({
    args: ['--simulate'],
    env: { TZ: 'CST-8' },
    settings: { Settings: { TimeServer: '127.0.0.1', TimeServerPort: daytime.port } },
  });
  try {
    const page = await app.openShell();
    await runTask(page, () => viewFrame(page).locator('a', { hasText: '时间同步' }).click());
    const value = (label) => rowValue(page, label);
    assert.equal(await value('手机时间'), '刷新');
    // The PC clock ticks in the page.
    await page.waitForFunction(() => /^\d+-\d\d-\d\d \d\d:\d\d:\d\d$/.test(
      document.querySelector('#view').contentDocument.getElementById('t')?.textContent ?? ''), null, { timeout: 10000 });

    await runTask(page, () => viewFrame(page).locator('a', { hasText: '刷新' }).click());
    assert.match(await value('手机时间'), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\s*刷新$/);

    await runTask(page, () => viewFrame(page).locator('a', { hasText: '与系统时间同步' }).click(), '时间同步成功');
    await runTask(page, () => viewFrame(page).locator('a', { hasText: '与Internet时间服务器同步' }).click(), '时间同步成功');
    // 10:15:42 UTC is 18:15:42 at UTC+8, plus the seconds until the phone was ready.
    const synced = await value('手机时间');
    assert.match(synced, /^2009-09-28 18:15:4[2-9]\s*刷新$/);
    // The phone's clock moves on from there: read it again until it shows a later second.
    let later = synced;
    for (const deadline = Date.now() + 20000; later === synced && Date.now() < deadline;) {
      await runTask(page, () => viewFrame(page).locator('a', { hasText: '刷新' }).click());
      later = await value('手机时间');
    }
    assert.notEqual(later, synced, 'the phone clock runs');
    assert.match(later, /^2009-09-28 18:1\d:\d\d\s*刷新$/);

    // A server that answers garbage, and one that never answers: the phone keeps its time.
    for (const mode of ['garbage', 'silent']) {
      await runTask(page, () => navigate(page, 'about:blank/info/sync=local'), '时间同步成功');
      daytime.mode = mode;
      await runTask(page, () => navigate(page, 'about:blank/info/sync=internet'), '连接Internet时间服务器失败');
      // The last clock read stays on the page.
      assert.match(await value('手机时间'), /^2009-09-28 18:1\d:\d\d\s*刷新$/);
    }
    await runTask(page, () => viewFrame(page).locator('a', { hasText: '刷新' }).click());
    const year = new Date().getFullYear();
    assert.match(await value('手机时间'), new RegExp(`^${year}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\s*刷新$`));
  } finally {
    await app.stop();
    app.cleanup();
    daytime.close();
  }
});
