// The hostile phone (image "hostile") browsed through every page: every text it gives is
// markup, script, a javascript: address, literal entity text, a name that tries to leave its
// folder or a number that tries to end an AT field. Nothing may run (no dialog, no script, no
// request to another host), everything must show as text, and what is saved to the local
// disk must stay inside the folder it was saved to. Each test has a phone and a program of
// its own.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, navigate, makeTempDir, endTest, answerFolderPicker, waitFor, settle,
} from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';

const TIMEOUT = 150000;

// The texts of the image (sim/tools/make_images.py).
const H_IMG = '<img src=//evil.invalid/i onerror=top.__pwned=1>';
const H_SVG = '"><svg onload=top.__pwned=2>';
const H_SCRIPT = '<script>top.__pwned=3</script>';
const H_JS = 'javascript:top.__pwned=4';
const H_ENTITY = '&lt;b&gt;kept&amp;';
const H_QUOTE = '\'"><iframe src=//evil.invalid/f>';
const CLIMBING = ['..\\..\\..\\..\\climb.txt', '..%5c..%5c..%5cclimb.txt', '%2e%2e%2f%2e%2e%2fclimb.txt', '\u2215..\u2215..\u2215climb.txt',
  '\u2044..\u2044climb.txt', '\uff0f..\uff0fclimb.txt'];

let work;
let sim;
let app;
let page;
let trapped;

const view = () => viewFrame(page);

afterEach(async () => {
  await endTest({ app, peers: [sim], work });
  app = sim = work = page = null;
});

// Every file below `folder`, as paths relative to it ("a/b.txt").
function tree(folder) {
  const out = [];
  const walk = (dir, rel) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const r = rel ? `${rel}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(path.join(dir, entry.name), r);
      else out.push(r);
    }
  };
  if (fs.existsSync(folder)) walk(folder, '');
  return out;
}

// Names with a backslash, which the shipped image cannot hold (install tools take the
// backslash for a separator): put into the phone's copy before it starts.
function addBackslashNames(image) {
  const put = (name, content) => {
    const file = path.join(image, 'files', name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, content);
  };
  put('Misc/..\\..\\..\\..\\climb.txt', 'climbing\r\n');
  put(`Misc/..\\../inner ${H_ENTITY}.txt`, 'inner\r\n');
  put('Bitmap/..\\..\\..\\climb.bmp', fs.readFileSync(path.join(image, 'objects', 'bmp-0.bmp')));
  put('eBook/..\\..\\climb.wmlc', 'x');
}

// A phone on a copy of the hostile image (edited by `prepare`) and the program on it, its
// shell opened with the traps set before the first navigation: any dialog, any assignment to
// __pwned, any console report of a refused script and any request to another host is noted.
async function launch(pageNumber, { prepare = () => {}, args = [] } = {}) {
  work = makeTempDir('hostile-e2e-');
  sim = await startPhonesim(work, { image: 'hostile', persist: false,
    prepare: (image) => { addBackslashNames(image); prepare(image); },
    args: args.map((a) => (a === 'transcript' ? path.join(work, a) : a)) });
  app = await startPhonaria({
    dir: path.join(work, 'program'),
    settings: { Settings: { Port: 1, COM1: sim.device, Page: pageNumber } },
    env: { DISPLAY: '', WAYLAND_DISPLAY: '' },
  });
  trapped = [];
  const browser = await app.browser();
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  await context.exposeBinding('__reportPwned', (source, what) => trapped.push(`script ran: ${what}`));
  await context.addInitScript(() => {
    let value;
    Object.defineProperty(window, '__pwned', {
      configurable: false,
      get: () => value,
      set: (v) => { value = v; window.__reportPwned(String(v)); },
    });
    document.addEventListener('securitypolicyviolation', (e) => window.__reportPwned(`policy: ${e.violatedDirective}`));
  });
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== app.origin) {
      trapped.push(`request to ${url.href}`);
      return route.abort();
    }
    if (/^\/(i|f|x)$/.test(url.pathname)) trapped.push(`request for ${url.href}`);
    return route.continue();
  });
  // Every tab of the context: the shell and the ones it opens.
  context.on('page', (p) => p.on('dialog', (d) => { trapped.push(`dialog: ${d.message()}`); d.dismiss().catch(() => {}); }));
  page = await context.newPage();
  page.on('console', (m) => { if (/Content Security Policy|Refused to/.test(m.text())) trapped.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => trapped.push(`page error: ${e.message}`));
  await page.goto(app.startAddress());
  await page.waitForFunction(() => window.__phonaria && window.__phonaria.state().loadedVersion > 0, null, { timeout: 20000 });
}

// Nothing ran so far, in the shell or any frame of it.
async function assertNothingRan(where) {
  for (const frame of page.frames()) {
    const pwned = await frame.evaluate(() => window.__pwned).catch(() => undefined);
    if (pwned !== undefined) trapped.push(`__pwned=${pwned} in ${frame.url()}`);
  }
  assert.deepEqual(trapped, [], where);
}

// Runs an internal address of the view and waits until it is processed and shown.
async function go(address, options = {}) {
  await dispatched(page, () => navigate(page, `about:blank/${address}`), { timeout: 60000, ...options });
}

const bodyText = async () => (await view().locator('body').innerText()).replace(/\u00a0/g, ' ');
const status = () => page.evaluate(() => window.__phonaria.state().status || '');

// The view shows every one of `texts` literally and has no element a hostile text would make.
async function showsAsText(where, texts) {
  const text = await bodyText();
  for (const t of texts) assert.ok(text.includes(t), `${where}: ${JSON.stringify(t)} not shown in ${JSON.stringify(text)}`);
  const made = await view().locator('body').evaluate((body) => ({
    scripts: [...body.ownerDocument.querySelectorAll('script')].filter((s) => s.textContent.includes('__pwned')).length,
    svg: body.querySelectorAll('svg, iframe, img[src*="evil"], [onerror], [onload], [onmouseover]').length,
    // The program's own links may be javascript:void(0); a phone's text never becomes one.
    js: [...body.querySelectorAll('a[href]')].filter((a) => /^\s*javascript:.*(pwned|alert)/i.test(a.getAttribute('href'))).length,
  }));
  assert.deepEqual(made, { scripts: 0, svg: 0, js: 0 }, where);
  await assertNothingRan(where);
}

// Answers the open file dialog with `file` in its folder.
async function answerFileDialog(file) {
  const w = page.locator('.window[data-kind="filedialog"]');
  await w.waitFor();
  const input = w.locator('input.path');
  for (let i = 0; i < 200 && !(await input.inputValue()); ++i) await page.waitForTimeout(50);
  await input.fill(path.dirname(file));
  await input.press('Enter');
  await page.waitForFunction((f) => document.querySelector('.window[data-kind="filedialog"] input.path')?.value === f,
    path.dirname(file));
  await w.locator('input.name').fill(path.basename(file));
  await w.locator('button.ok').click();
}

// Everything written is in its place: the phone's copy of the image is as the test made it
// (the phone keeps changes in memory), the program wrote only into its own folder, the test's
// saves only into `allowed` folders of `work`; nothing that climbs landed next to `work`.
function assertStaysInside(allowed, tmpBefore) {
  const stray = tree(work).filter((f) => !f.startsWith('image/') && !f.startsWith('program/') &&
    !['control.sock', 'transcript'].includes(f) && !allowed.some((a) => f.startsWith(`${a}/`)));
  assert.deepEqual(stray, [], 'files outside their folders');
  assert.deepEqual(tree(path.join(work, 'image')).filter((f) => /climb/.test(f) && !f.startsWith('files/')), []);
  const program = tree(path.join(work, 'program')).filter((f) => /climb|evil|svg|script|iframe|\.\./i.test(f) &&
    !f.startsWith('home/Phonaria/temp~/'));
  assert.deepEqual(program, [], 'hostile names in the program folder');
  const added = fs.readdirSync(os.tmpdir()).filter((n) => !tmpBefore.has(n) && !n.startsWith('hostile-e2e-') &&
    /climb|evil|svg|script/.test(n));
  assert.deepEqual(added, [], 'files above the test folder');
}

test('identity, phonebook counts and messages of both storages and the SMS folder show as text', { timeout: TIMEOUT }, async () => {
  const tmpBefore = new Set(fs.readdirSync(os.tmpdir()));
  await launch(0);
  await go('info/read');
  await showsAsText('information', ['S55' + H_SVG, H_IMG, '<b>3501</b>' + H_ENTITY, H_SCRIPT]);
  assert.equal(await page.locator('#pane-phone').textContent(), `SIEMENS S55${H_SVG}`);
  await assertNothingRan('status bar');

  await go('sms/read=sim');
  await showsAsText('SIM messages', [H_SCRIPT, H_IMG, H_ENTITY, '"', '<b>x";,']);
  await go('sms/read=mobile');
  await showsAsText('phone messages', [H_SVG + H_QUOTE, H_JS, H_SCRIPT]);
  await go('sms/read=smsfolder');
  await showsAsText('SMS folder', [H_SCRIPT, H_IMG, H_ENTITY]);

  // A message opened for forwarding carries its text into the dialog as text.
  await go('sms/read=mobile');
  const rows = await view().locator('a[href^="/sms/id="]').evaluateAll((as) => as.map((a) => [a.getAttribute('href'), a.textContent]));
  const [href] = rows.find(([, t]) => t.includes('<iframe'));
  await dispatched(page, async () => {
    await view().locator(`a[href="${href}"]`).click();
    await page.locator('.popupmenu[data-kind="menu"] .item[data-text="转发"]').click();
    const dialog = page.locator('.window[data-kind="dialog"]').last();
    await dialog.waitFor();
    const values = await dialog.locator('textarea, input[type="text"], input:not([type])').evaluateAll((cs) => cs.map((c) => c.value));
    assert.ok(values.some((v) => v.includes(H_SVG + H_QUOTE)), JSON.stringify(values));
    await assertNothingRan('forward dialog');
    await dialog.locator('button[data-ctl="2"]').click();
  }, { timeout: 60000 });

  // The list saved under the name the user gave, nowhere else.
  const saved = path.join(work, 'saved', 'list.sml');
  fs.mkdirSync(path.dirname(saved));
  await dispatched(page, async () => {
    await view().locator('a', { hasText: /^保存$/ }).click();
    await answerFileDialog(saved);
  });
  assert.equal(await status(), '保存短消息成功');
  assert.deepEqual(tree(path.join(work, 'saved')), ['list.sml']);
  await assertNothingRan('saved list');
  assertStaysInside(['saved'], tmpBefore);
});

test('contacts of both kinds and the calendar read from the phone and kept locally', { timeout: TIMEOUT }, async () => {
  const tmpBefore = new Set(fs.readdirSync(os.tmpdir()));
  await launch(4, { args: ['--transcript', 'transcript'] });
  await go('vcard/source=vcard');
  await go('vcard/read=mobile');
  for (const column of ['电子邮件', '网页']) {
    await dispatched(page, async () => {
      await view().locator('a[href="/vcard/setting"]').click();
      await page.locator('.popupmenu .item', { hasText: column }).first().click();
    });
  }
  await showsAsText('address book', [H_IMG, H_ENTITY, `${H_SVG}@evil.invalid`, H_JS]);
  await go('vcard/sync=local');
  await settle(page);
  await go('vcard/source=phonebook');
  await go('vcard/read=mobile');
  await showsAsText('phonebook', [H_IMG, H_SVG, H_ENTITY, H_SCRIPT, H_JS, H_QUOTE, '13900000001";AT+CMGD=1;"', '+86<b>139</b>']);
  // A plain entry added after the read goes to the phone; one whose number would end its AT
  // field is kept locally and never reaches the phone, alone or in a synchronisation.
  const add = (name, number) => dispatched(page, async () => {
    await view().locator('a', { hasText: '添加' }).click();
    const dialog = page.locator('.window[data-kind="dialog"]');
    await dialog.waitFor();
    await dialog.locator('[data-ctl="1019"]').fill(name);
    await dialog.locator('[data-ctl="1020"]').fill(number);
    await dialog.locator('[data-ctl="1"]').click();
  }, { timeout: 60000 });
  await add('Plain', '12345');
  assert.equal(await status(), '保存电话簿成功');
  await add('Typed', '1";AT+CMGD=1;"');
  assert.equal(await status(), '同步电话簿到手机失败');
  await showsAsText('typed number', ['1";AT+CMGD=1;"']);
  await go('vcard/sync=mobile');
  assert.equal(await status(), '同步电话簿失败');
  await go('vcard/sync=local');
  await settle(page);
  await assertNothingRan('contacts kept locally');
  // What the program sent the phone (the transcript's host lines, framing left in): no
  // command that came from a phone's or a user's text.
  const sent = fs.readFileSync(path.join(work, 'transcript'), 'latin1').split('\n')
    .filter((l) => / < /.test(l)).map((l) => l.split(' < ')[1].split('|')[0].trim().split(' ')
      .map((h) => String.fromCharCode(parseInt(h, 16))).join('')).join('');
  assert.ok(!sent.includes('CMGD'), 'a message deletion reached the phone');
  // (Framed commands may carry a chunk header inside; the write's start is whole.)
  const writes = sent.match(/AT\+CPBW=[^\r]*/g) || [];
  assert.equal(writes.length, 1, JSON.stringify(writes));
  assert.ok(writes[0].startsWith('AT+CPBW=4,"12345",,"0050006C0061'), JSON.stringify(writes));
  const cards = tree(path.join(app.systemFolder, 'Card'));
  assert.ok(cards.length >= 6, JSON.stringify(cards));
  for (const f of cards) assert.match(f, /^[^/]+\.(vcf|pb)$/);

  await go('vcalendar/read=mobile');
  await showsAsText('calendar', [H_IMG + H_ENTITY, H_SCRIPT + H_QUOTE]);
  await go('vcalendar/sync=local');
  await settle(page);
  await assertNothingRan('calendar kept locally');
  const calendar = tree(path.join(app.systemFolder, 'Calendar'));
  assert.equal(calendar.length, 2, JSON.stringify(calendar));
  for (const f of calendar) assert.match(f, /^[^/]+\.vcs$/);
  assertStaysInside([], tmpBefore);
});

test('pictures, ringtones and e-book folders, the explorer in every folder and its copies to local, help', { timeout: TIMEOUT }, async () => {
  const tmpBefore = new Set(fs.readdirSync(os.tmpdir()));
  await launch(2);
  await go('logo/target=folder');
  await showsAsText('pictures folder', ['<img src=x onerror=alert(5)>.bmp', '..\\..\\..\\climb.bmp', '%2e%2e%2fclimb.bmp',
    '\'quoted\' "twice".bmp']);
  await go('ringtone/target=folder');
  await showsAsText('ringtones folder', ['"><svg onload=alert(6)>.mid', '%2e%2e%2f%2e%2e%2fclimb.mid']);
  // The current picture and ringtone saved where the user said.
  const saved = path.join(work, 'saved');
  fs.mkdirSync(saved);
  await go('logo/target=logo');
  await go('logo/refresh');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '保存' }).first().click();
    await answerFileDialog(path.join(saved, 'logo.bmp'));
  });
  await go('ringtone/target=current');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '保存' }).first().click();
    await answerFileDialog(path.join(saved, 'tune.mid'));
  }, { timeout: 60000 });
  await waitFor('saved picture and tune', () => tree(saved).length === 2);
  assert.deepEqual(tree(saved).sort(), ['logo.bmp', 'tune.mid']);
  await go('ebook/mobile');
  await showsAsText('e-book folder', ['<img src=x onerror=alert(5)>.wmlc', '..\\..\\climb.wmlc', '%2e%2e%2fclimb.wmlc']);

  // Every folder of the explorer, and the whole of Misc copied to a local folder.
  await go('explorer/refresh');
  const names = () => page.locator('#filepane tbody tr .fp-label').allTextContents();
  for (const folder of ['Misc', 'Bitmap', 'Ringing tone', 'eBook', 'SMS']) {
    await go(`explorer/browse=\\${encodeURIComponent(folder)}`);
    await showsAsText(`explorer ${folder}`, [folder]);
  }
  await go('explorer/browse=\\Misc');
  await page.waitForFunction(() => document.querySelectorAll('#filepane tbody tr').length > 10);
  const misc = await names();
  for (const n of [...CLIMBING, '...', '\'quoted\' "twice".txt', '&lt;kept&gt;.txt', 'javascript:alert(7)',
    '<b>' + H_SVG, '..\\..', '%2e%2e', '\uff0f..\uff0f']) {
    assert.ok(misc.includes(n), `${JSON.stringify(n)} in ${JSON.stringify(misc)}`);
  }
  await assertNothingRan('file pane');
  for (const folder of ['<b>' + H_SVG, '%2e%2e', '\uff0f..\uff0f']) {
    const row = page.locator('#filepane tbody tr').nth(misc.indexOf(folder));
    await dispatched(page, () => row.dblclick());
    await page.waitForFunction(() => [...document.querySelectorAll('#filepane tbody tr .fp-label')]
      .some((l) => l.textContent.startsWith('inner ')), null, { timeout: 5000 }).catch(async (e) => {
      throw new Error(`${folder}: ${JSON.stringify(await names())} ${await status()} ${await bodyText()}`);
    });
    assert.deepEqual(await names(), [`inner ${H_ENTITY}.txt`]);
    await showsAsText(`explorer ${folder}`, [folder]);
    await go('explorer/browse=\\Misc');
    await page.waitForFunction(() => document.querySelectorAll('#filepane tbody tr').length > 10);
  }

  // A folder whose name holds a backslash cannot be a step of the page's folder path: it is
  // not opened (and no other folder is opened in its place).
  await dispatched(page, () => page.locator('#filepane tbody tr').nth(misc.indexOf('..\\..')).dblclick());
  assert.match(await status(), /^打开目录.*失败$/);
  await showsAsText('explorer ..\\..', ['Misc']);
  await go('explorer/browse=\\Misc');
  await page.waitForFunction(() => document.querySelectorAll('#filepane tbody tr').length > 10);

  // A file opened from the pane is fetched into the program's temp~ folder under a plain
  // name and shown in a tab of its own.
  const opened = page.context().waitForEvent('page');
  await dispatched(page, () => page.locator('#filepane tbody tr').nth(misc.indexOf(CLIMBING[0])).dblclick(),
    { timeout: 60000 });
  const tab = await opened;
  await tab.waitForLoadState();
  assert.equal((await tab.locator('body').innerText()).trim(), 'climbing');
  await tab.close();
  assert.deepEqual(tree(path.join(app.systemFolder, 'temp~')), ['.._.._.._.._climb.txt']);

  const dest = path.join(work, 'copies');
  fs.mkdirSync(dest);
  await page.locator('#filepane tbody tr').first().click();
  await page.keyboard.press('Control+A');
  await dispatched(page, async () => {
    await page.locator('#filepane tbody tr').first().click({ button: 'right' });
    await page.locator('.fp-menu-item', { hasText: '拷贝到' }).click();
    await answerFolderPicker(page, dest);
  }, { timeout: 90000 });
  await settle(page);
  await assertNothingRan('copies to local');
  const copies = tree(dest);
  // Each name as a local file system keeps it: separators and control characters replaced.
  for (const expected of ['.._.._.._.._climb.txt', '%2e%2e%2f%2e%2e%2fclimb.txt', '\u2215..\u2215..\u2215climb.txt',
    '...', '\'quoted\' "twice".txt', 'ctl__[31m_tab.txt', `.._../inner ${H_ENTITY}.txt`, `%2e%2e/inner ${H_ENTITY}.txt`,
    `<b>${H_SVG}/inner ${H_ENTITY}.txt`, `\uff0f..\uff0f/inner ${H_ENTITY}.txt`]) {
    assert.ok(copies.includes(expected), `${JSON.stringify(expected)} in ${JSON.stringify(copies)}`);
  }
  assert.equal(copies.length, 13 + 4, JSON.stringify(copies));

  await go('help/version');
  await assertNothingRan('help');
  assertStaysInside(['saved', 'copies'], tmpBefore);
});

test('a hostile maker is shown as text and the phone refused', { timeout: TIMEOUT }, async () => {
  await launch(0, {
    prepare: (image) => {
      const ini = path.join(image, 'phone.ini');
      fs.writeFileSync(ini, fs.readFileSync(ini, 'utf8').replace('manufacturer = SIEMENS', `manufacturer = ${H_IMG}`));
    },
  });
  await dispatched(page, () => navigate(page, 'about:blank/info/read'), { timeout: 60000, view: false, idle: false });
  await settle(page);
  // The phone pane names the maker as it answered; the phone is not used.
  await page.waitForFunction((t) => document.querySelector('#pane-phone').textContent === t, H_IMG);
  assert.equal(await status(), '未知手机类型');
  assert.equal(await page.locator('img[src*="evil"]').count(), 0);
  await assertNothingRan('maker');
});
