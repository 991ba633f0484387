// Shared browser-test harness: starts phonaria on a free loopback port with its own
// settings file and home folders, opens the printed address in headless Chromium, and
// stops everything at the end.
//
//   const app = await startPhonaria({ testHooks: true });
//   const page = await app.openShell();
//   ...
//   await app.stop();
import { spawn, spawnSync } from 'node:child_process';
import dns from 'node:dns';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '..', '..', '..');
export const buildDir = process.env.PHONARIA_BUILD || path.join(sourceDir, 'build', 'test');
export const phonariaBinary = path.join(buildDir, 'app', 'phonaria');

export const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Name look-up for Node's own requests: the program serves its pages under a host name of its
// own below "localhost", which browsers resolve to the loopback address by themselves.
export function localhostLookup(hostname, options, callback) {
  if (typeof options === 'function') { callback = options; options = {}; }
  if (hostname === 'localhost' || hostname.endsWith('.localhost')) {
    if (options && options.all) callback(null, [{ address: '127.0.0.1', family: 4 }]);
    else callback(null, '127.0.0.1', 4);
    return;
  }
  dns.lookup(hostname, options, callback);
}

// A fresh temporary folder (removed by app.stop()).
export function makeTempDir(prefix = 'phonaria-e2e-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Writes an INI settings file: sections = { Settings: { Port: 1 }, 'SMS\\View': {...} }.
export function writeIni(file, sections) {
  let text = '';
  for (const [section, values] of Object.entries(sections)) {
    text += `[${section}]\n`;
    for (const [key, value] of Object.entries(values)) text += `${key}=${value}\n`;
    text += '\n';
  }
  fs.writeFileSync(file, text);
}

// Reads an INI settings file into { section: { key: value } }.
export function readIni(file) {
  const result = {};
  let section = '';
  if (!fs.existsSync(file)) return result;
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith(';')) continue;
    const m = /^\[(.*)\]$/.exec(line);
    if (m) { section = m[1]; result[section] ??= {}; continue; }
    const eq = line.indexOf('=');
    if (eq > 0) (result[section] ??= {})[line.slice(0, eq).trim()] = line.slice(eq + 1).trim();
  }
  return result;
}

// Starts a phonaria process and resolves once it printed its address.
//   options.settings: sections for the INI file written before start
//   options.testHooks: enable the test-only commands (about:blank/test/...)
//   options.args: extra command-line arguments
//   options.env: extra environment
//   options.dir: reuse a home folder (for restart tests)
//   options.openBrowser: let the program open its address with the desktop's opener
export async function startPhonaria(options = {}) {
  const dir = options.dir || makeTempDir();
  const home = path.join(dir, 'home');
  const runtime = path.join(dir, 'run');
  for (const d of [home, runtime, path.join(dir, 'tmp')]) fs.mkdirSync(d, { recursive: true, mode: 0o700 });
  const config = options.config || path.join(dir, 'Phonaria.ini');
  if (options.settings) writeIni(config, options.settings);
  const args = [...(options.openBrowser ? [] : ['--no-browser']), '--config', config, '--listen', options.listen || '127.0.0.1:0', ...(options.args || [])];
  if (options.testHooks) args.push('--test-hooks');
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_RUNTIME_DIR: runtime,
    TMPDIR: path.join(dir, 'tmp'),
    // Leaks are the unit tests' business; a browser test checks behaviour and exit codes.
    ASAN_OPTIONS: 'detect_leaks=0',
    ...(options.env || {}),
  };
  const child = spawn(options.binary || phonariaBinary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`phonaria printed no address in time\n${stderr}`)), 30000);
    child.stdout.on('data', (d) => {
      stdout += d;
      const m = /(http:\/\/\S+\?token=\w+)/.exec(stdout);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`phonaria exited with ${code}\n${stderr}`)); });
  });
  const url = new URL(address);
  let browser = null;
  let printedUsed = false;
  const app = {
    dir, home, config, address, child, exited, env,
    origin: url.origin,
    token: url.searchParams.get('token'),
    // A start address that has not been used yet: the printed one first, then a new one from
    // the running program each time (each is good once).
    startAddress() {
      if (!printedUsed) { printedUsed = true; return address; }
      const r = spawnSync(options.binary || phonariaBinary, ['--print-url'], { env, encoding: 'utf8', timeout: 30000 });
      const m = /(http:\/\/\S+\?token=\w+)/.exec(r.stdout || '');
      if (r.status !== 0 || !m) throw new Error(`phonaria --print-url: ${r.status} ${r.stdout} ${r.stderr}`);
      return m[1];
    },
    get stderr() { return stderr; },
    get stdout() { return stdout; },
    systemFolder: path.join(home, 'Phonaria'),
    async browser() {
      if (!browser) {
        browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
      }
      return browser;
    },
    // Opens the shell page in a fresh browser context; waits until the view shows a document.
    // `contextOptions` go to the context (benchmarks that instrument the page with code made
    // from text pass { bypassCSP: true }: the program's own policy forbids that).
    async openShell(contextOptions = {}) {
      const b = await app.browser();
      const context = await b.newContext({ viewport: { width: 1100, height: 760 }, ...contextOptions });
      const page = await context.newPage();
      await page.goto(app.startAddress());
      await page.waitForFunction(() => window.__phonaria && window.__phonaria.state().loadedVersion > 0, null, { timeout: 20000 });
      return page;
    },
    // Ends the program with SIGTERM (the normal exit sequence) and waits for it.
    async stop() {
      if (browser) { await browser.close().catch(() => {}); browser = null; }
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
      const result = await exited;
      clearTimeout(timer);
      return result;
    },
    cleanup() {
      if (!options.dir) fs.rmSync(dir, { recursive: true, force: true });
    },
  };
  return app;
}

// Helpers on a shell page ---------------------------------------------------------------

// The view's document (the iframe's frame object).
export function viewFrame(page) {
  return page.frameLocator('#view');
}

// Text of a status-bar pane: 'message', '2020', '2021', '2022', '2023'.
export async function paneText(page, pane) {
  return page.locator(`#pane-${pane}`).textContent();
}

// Waits until a pane shows the text (string or RegExp).
export async function waitForPane(page, pane, expected, timeout = 20000) {
  await page.waitForFunction(([id, want, isRe]) => {
    const text = document.querySelector(`#pane-${id}`).textContent;
    return isRe ? new RegExp(want).test(text) : text === want;
  }, [pane, expected instanceof RegExp ? expected.source : expected, expected instanceof RegExp], { timeout });
}

// Sends an internal address to the view as a click on a link would.
export async function navigate(page, address, post) {
  await page.evaluate(([a, p]) => window.__phonaria.navigate(a, p === null ? undefined : p), [address, post ?? null]);
}

// Runs `action` (a click or navigation that reaches the dispatcher once) and waits until the
// program has processed it: the dispatch counter moved, no task runs any more, and the view
// shows the latest document. Refused addresses count as processed too, so a test can assert
// that nothing happened without sleeping. With `view: false` the view is not waited for (an
// address the browser follows itself leaves it empty); with `idle: false` a task that was
// already running may go on (an address refused while busy is processed all the same).
export async function dispatched(page, action, { view = true, idle = true, timeout = 20000 } = {}) {
  const before = await page.evaluate(() => window.__phonaria.state().dispatched ?? 0);
  await action();
  await page.waitForFunction(([b, v, i]) => {
    const s = window.__phonaria.state();
    return s.dispatched > b && (!i || !s.busy) && (!v || s.loadedVersion === s.wantedVersion);
  }, [before, view, idle], { timeout });
}

// The open message box: { text, icon, buttons: [labels] } or null.
export async function messageBox(page, timeout = 20000) {
  const box = page.locator('.window[data-kind="msgbox"]');
  await box.waitFor({ timeout });
  return {
    text: await box.locator('.text').textContent(),
    icon: await box.locator('.icon').getAttribute('data-icon'),
    buttons: await box.locator('.buttons button').allTextContents(),
  };
}

// Presses a message-box button by its label (e.g. '是(Y)', '确定').
// Waits for that box to close; another box may already have taken its place.
export async function answerMessageBox(page, label) {
  const box = page.locator('.window[data-kind="msgbox"]').last();
  const id = await box.getAttribute('data-modal-id');
  await box.locator('.buttons button', { hasText: label }).click();
  await page.locator(`.window[data-kind="msgbox"][data-modal-id="${id}"]`).waitFor({ state: 'detached' });
}

// Waits until the program is idle and the view shows, fully loaded, the document it last
// asked for (the click-to-paint benchmarks start and end each round so).
export async function viewSettled(page, timeout = 20000) {
  await page.waitForFunction(() => {
    const doc = document.querySelector('#view').contentDocument;
    return document.body.dataset.busy === 'false' && doc && doc.readyState === 'complete' &&
      window.__phonaria.state().loadedVersion === window.__phonaria.state().wantedVersion;
  }, null, { timeout });
}

// Waits until the program is idle again (no command or task running).
export async function waitIdle(page, timeout = 20000) {
  await page.waitForFunction(() => document.body.dataset.busy === 'false', null, { timeout });
}

// Waits until the program is idle, answering any message box that shows up meanwhile with
// its first button (pages that reach for a phone that is not there report it in a box).
export async function settle(page, timeout = 30000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    const state = await page.evaluate(() => ({
      busy: document.body.dataset.busy,
      box: !!document.querySelector('.window[data-kind="msgbox"]'),
    }));
    if (state.box) {
      await page.locator('.window[data-kind="msgbox"] .buttons button').first().click().catch(() => {});
    } else if (state.busy === 'false') {
      return;
    }
    await page.waitForTimeout(100);
  }
  throw new Error('the program did not become idle');
}

// Ends what a test started: the program, then its peers in order (a phone, a server:
// anything with stop() or close()), then its work folder. Each may be missing.
export async function endTest({ app, peers = [], work }) {
  if (app) { await app.stop(); app.cleanup(); }
  for (const peer of peers) if (peer) await (peer.stop ? peer.stop() : peer.close());
  if (work) fs.rmSync(work, { recursive: true, force: true });
}

// The shell of `app` showing the page of the toolbar button labelled `caption`.
export async function openPage(app, caption) {
  const page = await app.openShell();
  await dispatched(page, () => page.locator('#toolbar .tb', { hasText: caption }).click());
  return page;
}

// Polls `check` (a test-side condition, such as a file the phone wrote) until it gives a
// true value, which is returned; fails after `timeout` ms.
export async function waitFor(what, check, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Answers the open folder picker with `folder`, once it has shown its first folder (typing
// before that would be overwritten).
export async function answerFolderPicker(page, folder) {
  const w = page.locator('.window[data-kind="folder"]');
  await w.waitFor();
  const input = w.locator('input.path');
  for (let i = 0; i < 200 && !(await input.inputValue()); ++i) await page.waitForTimeout(50);
  await input.fill(folder);
  await input.press('Enter');
  await page.waitForFunction((f) => document.querySelector('.window[data-kind="folder"] input.path')?.value === f, folder);
  await w.locator('button.ok').click();
}
