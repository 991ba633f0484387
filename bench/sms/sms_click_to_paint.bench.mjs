#!/usr/bin/env node
// The message page with 5,000 messages in the browser: the time from a click on a column
// header inside the view (each column in both directions) until the sorted document is in
// the view's DOM and an animation frame has fired after it ("painted"), and until that
// frame's layout and paint are done ("rendered"), beside the target for a list of this size. The list comes from a list file opened through the page's own file dialog.
// Starts a release build of phonaria and drives Debian's Chromium headless, as the browser
// tests do.
//
//   node bench/sms/sms_click_to_paint.bench.mjs           (build/release, 10 rounds)
//   PHONARIA_BUILD=... BENCH_ROUNDS=20 node bench/sms/sms_click_to_paint.bench.mjs
import fs from 'node:fs';
import path from 'node:path';
import { sourceDir, startPhonaria, makeTempDir } from '../../tests/e2e/lib/harness.mjs';
import { LIST_TARGET_MS, median } from '../support/click_to_paint.mjs';

const buildDir = process.env.PHONARIA_BUILD || path.join(sourceDir, 'build', 'release');
const ROUNDS = Number(process.env.BENCH_ROUNDS || 10);
const MESSAGES = 5000;

// A list file of version 1 (messages as fields) with `count` messages.
function listFile(count) {
  const parts = [];
  const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v); parts.push(b); };
  const str = (s) => { const b = Buffer.from(s, 'latin1'); parts.push(Buffer.from([b.length]), b); };
  parts.push(Buffer.from('FSML'));
  u32(0x01000000); u32(0); u32(count);
  for (let i = 0; i < count; i++) {
    u32([2, 3, 4, 5][i % 4]);
    str(`${i}.smi`); str('');
    str(`+86139${String(i * 7919 % 100000).padStart(6, '0')}`);
    str(`message ${i} <b>&amp; a line of text to fill the table cell`);
    str(`09-${String(1 + i % 12).padStart(2, '0')}-${String(1 + i % 28).padStart(2, '0')} ${String(i % 24).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}:00`);
    parts.push(Buffer.from([i % 256]));
  }
  return Buffer.concat(parts);
}

// In the shell page: the next click inside the view starts the clock; each animation frame
// checks whether the view shows a new document whose current sort header reads `caption`.
// Its header's link then offers the other order: the result tells the order shown.
function arm(caption) {
  const view = document.querySelector('#view');
  const startDoc = view.contentDocument;
  window.__benchResult = new Promise((resolve) => {
    let clickAt = null;
    view.contentWindow.addEventListener('click', () => { if (clickAt === null) clickAt = performance.now(); }, true);
    const frame = () => {
      let doc = null;
      try { doc = document.querySelector('#view').contentDocument; } catch (e) { /* between documents */ }
      const header = doc && doc !== startDoc &&
        [...doc.querySelectorAll('th a[href^="/sms/sortorder="]')].find((a) => a.textContent.startsWith(caption));
      if (clickAt === null || !header || doc.querySelectorAll('table[cellspacing="1"] tr').length < 2) {
        requestAnimationFrame(frame);
        return;
      }
      const paintedAt = performance.now();
      const ascending = header.getAttribute('href').endsWith('=0');
      setTimeout(() => resolve({ painted: paintedAt - clickAt, rendered: performance.now() - clickAt, ascending }), 0);
    };
    requestAnimationFrame(frame);
  });
}

async function settled(page) {
  await page.waitForFunction(() => {
    const s = window.__phonaria.state();
    const doc = document.querySelector('#view').contentDocument;
    return !s.busy && s.loadedVersion === s.wantedVersion && doc && doc.readyState === 'complete';
  }, null, { timeout: 60000 });
}

async function main() {
  const work = makeTempDir('sms-bench-');
  const file = path.join(work, 'messages.sml');
  fs.writeFileSync(file, listFile(MESSAGES));
  const app = await startPhonaria({ binary: path.join(buildDir, 'app', 'phonaria'), settings: { Settings: { Page: 1 } } });
  try {
    const page = await app.openShell({ bypassCSP: true });
    const view = page.frameLocator('#view');
    await settled(page);
    const opened = Date.now();
    await page.evaluate(() => window.__phonaria.navigate('about:blank/sms/read=file'));
    const dialog = page.locator('.window[data-kind="filedialog"]');
    await dialog.waitFor();
    await dialog.locator('input.name').fill(file);
    await dialog.locator('button.ok').click();
    await page.waitForFunction((n) => document.querySelector('#view').contentDocument
      .querySelectorAll('table[cellspacing="1"] tr').length === n + 1, MESSAGES, { timeout: 60000 });
    console.log(`message page, ${MESSAGES} messages; ${path.relative(sourceDir, buildDir) || buildDir}, headless Chromium`);
    console.log(`  open the list file to its table shown: ${Date.now() - opened} ms (file dialog included)`);
    // Each column twice: its header sorts by it, then the same header reverses the order.
    const columns = [['状态', 0], ['号码', 1], ['时间', 2]];
    const results = new Map(columns.flatMap(([caption]) => [[`sort by ${caption}, ascending`, []], [`sort by ${caption}, descending`, []]]));
    for (let round = -1; round < ROUNDS; round++) {
      for (const [caption, column] of columns) {
        for (const link of [`th a[href="/sms/sort=${column}"]`, 'th a[href^="/sms/sortorder="]']) {
          await settled(page);
          await page.evaluate(arm, caption);
          await view.locator(link).click();
          const r = await page.evaluate(() => window.__benchResult);
          if (round >= 0) results.get(`sort by ${caption}, ${r.ascending ? 'ascending' : 'descending'}`).push(r);
        }
      }
    }
    console.log(`  click on a column header to the sorted table, ms: median over ${ROUNDS} rounds; target: painted within ${LIST_TARGET_MS}`);
    for (const [name, rounds] of results) {
      if (!rounds.length) continue;
      const painted = median(rounds.map((r) => r.painted));
      console.log(`    ${name.padEnd(26)} painted ${painted.toFixed(1).padStart(7)}, rendered ${median(rounds.map((r) => r.rendered)).toFixed(1).padStart(7)}   ` +
        `(${rounds.length} clicks)   ${LIST_TARGET_MS} ${painted <= LIST_TARGET_MS ? 'met' : 'MISSED'}`);
    }
  } finally {
    await app.stop();
    app.cleanup();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
