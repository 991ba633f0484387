#!/usr/bin/env node
// Click-to-paint in the browser: the time from a click (toolbar or a link inside the view)
// until the new document is in the view's DOM and a requestAnimationFrame has fired after
// it ("painted"), and until that frame's layout and paint are done ("rendered": a task
// queued from the frame's callbacks has run). Starts a release build of
// `phonaria --simulate --no-browser --test-hooks` and drives Debian's Chromium headless
// with playwright-core, as the browser tests do.
//
//   node bench/shell/click_to_paint.bench.mjs            (build/release, 15 rounds)
//   PHONARIA_BUILD=... BENCH_ROUNDS=30 BENCH_DETAIL=1 node bench/shell/click_to_paint.bench.mjs
//
// BENCH_DETAIL=1 also prints where the time of each case goes, on the shell's clock: the
// answer to the posted click, the doc event, the request for the document and its answer,
// and the view's load event (pictures included).
import path from 'node:path';
import { sourceDir, startPhonaria, viewSettled } from '../../tests/e2e/lib/harness.mjs';
import { LIST_TARGET_MS } from '../support/click_to_paint.mjs';

const buildDir = process.env.PHONARIA_BUILD || path.join(sourceDir, 'build', 'release');
const ROUNDS = Number(process.env.BENCH_ROUNDS || 15);
const DETAIL = process.env.BENCH_DETAIL === '1';
const ROWS = 5000;

// Runs in the shell page before its own scripts: notes when each doc event arrives.
function instrumentShell() {
  const Native = window.EventSource;
  window.__benchDocEvents = [];
  window.EventSource = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('doc', (ev) => {
        window.__benchDocEvents.push({ at: performance.now(), version: JSON.parse(ev.data).version });
      });
    }
  };
}

// Arms one measurement in the shell page: the next click (in the shell or in the view)
// starts the clock; every animation frame checks whether the view shows the expected
// document. Resolves with the shell-clock times of the steps.
function arm(predicateSource) {
  const isPainted = new Function('doc', `return (${predicateSource})(doc);`);
  const startDoc = document.querySelector('#view').contentDocument;
  performance.clearResourceTimings();  // the buffer holds 250 entries; keep this round's only
  // The view's load event (pictures included), also of a frame put in place of the old one.
  window.__benchLoadedAt = null;
  const onLoad = (ev) => { if (ev.target.id === 'view') window.__benchLoadedAt = performance.now(); };
  for (const frame of document.querySelectorAll('#client iframe')) frame.addEventListener('load', onLoad);
  window.__benchObserver?.disconnect();
  window.__benchObserver = new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) if (n.tagName === 'IFRAME') n.addEventListener('load', onLoad);
  });
  window.__benchObserver.observe(document.querySelector('#client'), { childList: true });
  window.__benchResult = new Promise((resolve) => {
    let clickAt = null;
    const onClick = () => { if (clickAt === null) clickAt = performance.now(); };
    // On the windows, capturing: before any handler of the shell or the view sees the click.
    window.addEventListener('click', onClick, true);
    startDoc.defaultView.addEventListener('click', onClick, true);
    const frame = () => {
      let doc = null;
      // The shell may put a new frame in place of the old one: look it up every time.
      try { doc = document.querySelector('#view').contentDocument; } catch (e) { /* between documents */ }
      let done = false;
      try { done = clickAt !== null && !!doc && isPainted(doc); } catch (e) { done = false; }
      if (!done) { requestAnimationFrame(frame); return; }
      const paintedAt = performance.now();
      window.removeEventListener('click', onClick, true);
      // A task queued from the frame's callbacks runs once that frame's layout and paint
      // are done on the main thread.
      setTimeout(() => resolve({ clickAt, paintedAt, renderedAt: performance.now() }), 0);
    };
    requestAnimationFrame(frame);
  });
}

// After the view's load event: the steps between click and load, on the shell's clock.
// The document reaches the view either by the shell's fetch of /doc or by the frame's own
// load of /doc?v=N; whichever happened is reported as "document fetched".
function collectSteps({ clickAt, paintedAt, renderedAt }) {
  const rel = (t) => (t === undefined || t === null ? null : t - clickAt);
  const entries = performance.getEntriesByType('resource').filter((e) => e.startTime >= clickAt);
  const path = (e) => new URL(e.name).pathname;
  const posted = entries.find((e) => /^\/(command|nav)$/.test(path(e)));
  const fetched = entries.find((e) => path(e) === '/doc');
  const doc = window.__benchDocEvents.find((e) => e.at >= clickAt);
  const win = document.querySelector('#view').contentWindow;
  const res = win.performance.getEntriesByType('resource');
  // Loaded by address: the frame's own navigation, moved to the shell's clock.
  const shift = win.performance.timeOrigin - performance.timeOrigin;
  const nav = win.performance.getEntriesByType('navigation').find((e) => /\/doc\b/.test(e.name));
  const requestAt = fetched ? fetched.requestStart : nav && nav.requestStart + shift;
  const answeredAt = fetched ? fetched.responseEnd : nav && nav.responseEnd + shift;
  return {
    posted: posted ? rel(posted.responseEnd) : null,
    docEvent: doc ? rel(doc.at) : null,
    docRequest: rel(requestAt),
    docFetched: rel(answeredAt),
    painted: rel(paintedAt),
    rendered: rel(renderedAt),
    loaded: rel(window.__benchLoadedAt),
    resources: res.length,
    resourcesFetched: res.filter((e) => e.transferSize > 0).length,
  };
}

const settled = (page) => viewSettled(page, 20000);

// One round: arm, click, wait for the paint and the load, return the steps.
async function measure(page, click, predicate) {
  await settled(page);
  await page.evaluate(arm, predicate.toString());
  await click();
  const times = await page.evaluate(() => window.__benchResult);
  await settled(page);
  return page.evaluate(collectSteps, times);
}

const stats = (values) => {
  const v = values.filter((x) => x !== null).sort((a, b) => a - b);
  if (!v.length) return null;
  return { median: v[Math.floor(v.length / 2)], min: v[0], max: v[v.length - 1] };
};
const fmt = (s) => (s ? `${s.median.toFixed(1).padStart(7)} (${s.min.toFixed(1)}-${s.max.toFixed(1)})` : '      -');

// A page switch is painted within 60 ms of the click, a list of thousands of rows within 300
// (medians).
const SWITCH_TARGET_MS = 60;

function report(name, rounds, target) {
  const column = (step) => fmt(stats(rounds.map((r) => r[step]))).padEnd(22);
  const met = stats(rounds.map((r) => r.painted)).median <= target;
  console.log(`  ${name.padEnd(44)} ${column('painted')} ${column('rendered')} ${target} ${met ? 'met' : 'MISSED'}`);
  if (!DETAIL) return;
  for (const step of ['posted', 'docEvent', 'docRequest', 'docFetched', 'loaded']) {
    console.log(`      ${step.padEnd(40)} ${fmt(stats(rounds.map((r) => r[step])))}`);
  }
  const fetched = stats(rounds.map((r) => r.resourcesFetched));
  const total = stats(rounds.map((r) => r.resources));
  console.log(`      pictures asked for / shown (median)      ${fetched.median} / ${total.median}`);
}

const titleIs = (want) => new Function('doc', `const b = doc.querySelector('b'); return !!b && b.textContent === ${JSON.stringify(want)};`);

async function main() {
  const app = await startPhonaria({
    binary: path.join(buildDir, 'app', 'phonaria'),
    args: ['--simulate'],
    testHooks: true,
    settings: { Settings: { Page: 0 } },
  });
  try {
    const browser = await app.browser();
    // The instrumentation makes code from text, which the program's own policy forbids.
    const context = await browser.newContext({ viewport: { width: 1100, height: 760 }, bypassCSP: true });
    const page = await context.newPage();
    page.on('crash', () => console.error('the shell page crashed'));
    await page.addInitScript(instrumentShell);
    await page.goto(app.startAddress());
    await page.waitForFunction(() => window.__phonaria && window.__phonaria.state().loadedVersion > 0, null, { timeout: 20000 });

    const toolbar = (label) => () => page.locator('#toolbar .tb', { hasText: label }).click();
    const link = (text) => () => page.frameLocator('#view').locator('a', { hasText: text }).first().click();

    const cases = {
      'toolbar: info -> help': [],
      'toolbar: help -> info': [],
      'info link: settings (redraw, no phone work)': [],
      'info link: help (redraw, no phone work)': [],
      [`${ROWS}-row page -> next ${ROWS}-row page`]: [],
    };
    const names = Object.keys(cases);

    // A warm-up round of each, unmeasured: the first load of the pictures and scripts.
    for (let round = -1; round < ROUNDS; round++) {
      const keep = (i, r) => { if (round >= 0) cases[names[i]].push(r); };
      keep(0, await measure(page, toolbar('帮助'), titleIs('帮助')));
      keep(1, await measure(page, toolbar('手机信息'), titleIs('手机信息')));
      keep(2, await measure(page, link('手动设置'), (doc) => !!doc.querySelector('form[action="/info/setport"]')));
      keep(3, await measure(page, link('操作说明'),
        (doc) => !doc.querySelector('form') && !!doc.body && doc.body.textContent.includes('手机无法连接的原因')));
    }

    await page.evaluate((rows) => window.__phonaria.navigate(`about:blank/test/rows=${rows}`), ROWS);
    await page.waitForFunction(() => !!document.querySelector('#view').contentDocument.getElementById('end'), null, { timeout: 30000 });
    for (let round = -1; round < ROUNDS; round++) {
      await settled(page);
      const next = Number(await page.frameLocator('#view').locator('#end').textContent()) + 1;
      const r = await measure(page, link('重新生成'),
        new Function('doc', `const e = doc.getElementById('end'); return !!e && e.textContent === '${next}';`));
      if (round >= 0) cases[names[4]].push(r);
    }

    console.log(`click-to-paint, ms: median (min-max) over ${ROUNDS} rounds; ${path.relative(sourceDir, buildDir) || buildDir}, headless Chromium`);
    console.log(`  ${''.padEnd(44)} ${'painted'.padEnd(22)} ${'rendered'.padEnd(22)} target`);
    for (const name of names) report(name, cases[name], name === names[4] ? LIST_TARGET_MS : SWITCH_TARGET_MS);
  } finally {
    await app.stop();
    app.cleanup();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
