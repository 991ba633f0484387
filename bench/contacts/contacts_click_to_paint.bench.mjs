#!/usr/bin/env node
// Click-to-paint of the contacts page with 5,000 local contacts: the time from a click until
// the new document is in the view's DOM with all its rows and an animation frame has fired
// after it ("painted"), and until that frame's layout and paint are done ("rendered"). Cases:
// the toolbar button that shows the page (from the help page), and a sort header of the table.
// Starts a release build of `phonaria --no-browser` on a data folder holding the contacts and
// drives Debian's Chromium headless with playwright-core, as the browser tests do.
//
//   node bench/contacts/contacts_click_to_paint.bench.mjs   (build/release, 10 rounds)
import fs from 'node:fs';
import path from 'node:path';
import { makeTempDir, sourceDir, startPhonaria, viewSettled } from '../../tests/e2e/lib/harness.mjs';

const buildDir = process.env.PHONARIA_BUILD || path.join(sourceDir, 'build', 'release');
const ROUNDS = Number(process.env.BENCH_ROUNDS || 10);
const CONTACTS = Number(process.env.BENCH_CONTACTS || 5000);

// Arms one measurement: the next click starts the clock; every animation frame checks
// whether the view shows a new document that `predicate` accepts.
function arm(predicateSource) {
  const accepts = new Function('doc', `return (${predicateSource})(doc);`);
  const startDoc = document.querySelector('#view').contentDocument;
  window.__benchResult = new Promise((resolve) => {
    let clickAt = null;
    const onClick = () => { if (clickAt === null) clickAt = performance.now(); };
    window.addEventListener('click', onClick, true);
    startDoc.defaultView.addEventListener('click', onClick, true);
    const frame = () => {
      let doc = null;
      try { doc = document.querySelector('#view').contentDocument; } catch (e) { /* between documents */ }
      let done = false;
      try { done = clickAt !== null && !!doc && doc !== startDoc && accepts(doc); } catch (e) { done = false; }
      if (!done) { requestAnimationFrame(frame); return; }
      const paintedAt = performance.now();
      window.removeEventListener('click', onClick, true);
      setTimeout(() => resolve({ painted: paintedAt - clickAt, rendered: performance.now() - clickAt }), 0);
    };
    requestAnimationFrame(frame);
  });
}

const settled = (page) => viewSettled(page, 60000);

async function measure(page, click, predicate) {
  await settled(page);
  await page.evaluate(arm, predicate.toString());
  await click();
  const times = await page.evaluate(() => window.__benchResult);
  await settled(page);
  return times;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function report(name, rounds) {
  const column = (key) => {
    const v = rounds.map((r) => r[key]).sort((a, b) => a - b);
    return `${median(v).toFixed(1).padStart(7)} (${v[0].toFixed(1)}-${v[v.length - 1].toFixed(1)})`.padEnd(24);
  };
  console.log(`  ${name.padEnd(40)} ${column('painted')} ${column('rendered')}`);
}

const dir = makeTempDir('contacts-bench-');
const card = path.join(dir, 'home', 'Phonaria', 'Card');
fs.mkdirSync(card, { recursive: true });
for (let i = 0; i < CONTACTS; ++i) {
  const name = `Contact ${(i * 7919) % CONTACTS}`;
  fs.writeFileSync(path.join(card, `${i}.vcf`),
    `BEGIN:VCARD\r\nVERSION:1.0\r\nFN:${name}\r\nN:${name}\r\nADR:;;;;;;\r\nORG:Org ${i % 50}\r\n` +
    `TEL;HOME:010-${60000000 + i}\r\nTEL;WORK:\r\nTEL;CELL:139${10000000 + i}\r\nTEL;FAX:\r\n` +
    `EMAIL;INTERNET:c${i}@example.com\r\nURL:\r\nEND:VCARD\r\n`);
}

const app = await startPhonaria({
  dir, binary: path.join(buildDir, 'app', 'phonaria'),
  settings: { Settings: { Page: 8 }, 'Card\\View': { Source: 1, SortIndex: 3, Ascending: 1 } },
});
try {
  const page = await app.openShell({ bypassCSP: true });
  page.on('crash', () => console.error('the shell page crashed'));
  const rowsOf = (n) => `(doc) => doc.querySelectorAll('a[href^="/vcard/id="]').length === ${n}`;
  const shown = [];
  const sorted = [];
  for (let i = 0; i < ROUNDS; ++i) {
    shown.push(await measure(page, () => page.locator('#toolbar .tb', { hasText: '通讯录' }).click(), rowsOf(CONTACTS)));
    // The header of the sorted column reverses the order; its link then offers the other one.
    const order = i % 2 === 0 ? 1 : 0;
    sorted.push(await measure(page, () => page.frameLocator('#view').locator('th a', { hasText: '姓名' }).click(),
      `(doc) => doc.querySelectorAll('a[href^="/vcard/id="]').length === ${CONTACTS} && ` +
      `!!doc.querySelector('th a[href="/vcard/sortorder=${order}"]')`));
    await page.locator('#toolbar .tb', { hasText: '帮助' }).click();
  }
  console.log(`contacts page with ${CONTACTS} local contacts, ${ROUNDS} rounds, ms: median (min-max)`);
  console.log(`  ${'case'.padEnd(40)} ${'painted'.padEnd(24)} rendered`);
  report('toolbar: show the contacts page', shown);
  report('sort header: reverse the order', sorted);
} finally {
  await app.stop();
  app.cleanup();
}
