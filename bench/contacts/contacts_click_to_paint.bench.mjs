#!/usr/bin/env node
// Click-to-paint of the contacts page with 5,000 local contacts: the time from a click until
// the new document is in the view's DOM with all its rows and an animation frame has fired
// after it ("painted"), and until that frame's layout and paint are done ("rendered"), beside
// the target for a list of this size. Cases: the toolbar button that shows the page (from
// the help page), and the name header of the table in both directions.
// Starts a release build of `phonaria --no-browser` on a data folder holding the contacts and
// drives Debian's Chromium headless with playwright-core, as the browser tests do.
//
//   node bench/contacts/contacts_click_to_paint.bench.mjs   (build/release, 10 rounds)
import fs from 'node:fs';
import path from 'node:path';
import { makeTempDir, sourceDir, startPhonaria } from '../../tests/e2e/lib/harness.mjs';
import { header, measure, report } from '../support/click_to_paint.mjs';

const buildDir = process.env.PHONARIA_BUILD || path.join(sourceDir, 'build', 'release');
const ROUNDS = Number(process.env.BENCH_ROUNDS || 10);
const CONTACTS = Number(process.env.BENCH_CONTACTS || 5000);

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
  const rowsOf = (n) => `(doc) => doc.querySelectorAll('tr[data-p]').length === ${n}`;
  const shown = [];
  const sorted = [[], []];  // by the order the header then offers: 0 once ascending, 1 once descending
  for (let i = 0; i < ROUNDS; ++i) {
    shown.push(await measure(page, () => page.locator('#toolbar .tb', { hasText: '通讯录' }).click(), rowsOf(CONTACTS)));
    // The header of the sorted column reverses the order; its link then offers the other
    // one. Two clicks a round: both directions.
    for (const order of [1, 0]) {
      sorted[order].push(await measure(page, () => page.frameLocator('#view').locator('th a', { hasText: '姓名' }).click(),
        `(doc) => doc.querySelectorAll('tr[data-p]').length === ${CONTACTS} && ` +
        `!!doc.querySelector('th a[href="/vcard/sortorder=${order}"]')`));
    }
    await page.locator('#toolbar .tb', { hasText: '帮助' }).click();
  }
  header(`contacts page with ${CONTACTS} local contacts`, ROUNDS);
  report('toolbar: show the contacts page', shown);
  report('sort header: name, descending', sorted[1]);
  report('sort header: name, ascending', sorted[0]);
} finally {
  await app.stop();
  app.cleanup();
}
