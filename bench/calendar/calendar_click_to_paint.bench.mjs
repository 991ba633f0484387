#!/usr/bin/env node
// Click-to-paint of the calendar page with 5,000 local entries: the time from a click until
// the new document is in the view's DOM with all its rows and an animation frame has fired
// after it ("painted"), and until that frame's layout and paint are done ("rendered"), beside
// the target for a list of this size. Cases: the toolbar button that shows the page (from
// the help page), and the start-date header of the table in both directions.
// Starts a release build of `phonaria --no-browser` on a data folder holding the entries and
// drives Debian's Chromium headless with playwright-core, as the browser tests do.
//
//   node bench/calendar/calendar_click_to_paint.bench.mjs   (build/release, 10 rounds)
import fs from 'node:fs';
import path from 'node:path';
import { makeTempDir, sourceDir, startPhonaria } from '../../tests/e2e/lib/harness.mjs';
import { header, measure, report } from '../support/click_to_paint.mjs';

const buildDir = process.env.PHONARIA_BUILD || path.join(sourceDir, 'build', 'release');
const ROUNDS = Number(process.env.BENCH_ROUNDS || 10);
const ENTRIES = Number(process.env.BENCH_ENTRIES || 5000);

const dir = makeTempDir('calendar-bench-');
const folder = path.join(dir, 'home', 'Phonaria', 'Calendar');
fs.mkdirSync(folder, { recursive: true });
const two = (n) => String(n).padStart(2, '0');
for (let i = 0; i < ENTRIES; ++i) {
  const k = (i * 7919) % ENTRIES;
  const start = `2009${two(1 + k % 12)}${two(1 + k % 28)}T${two(k % 24)}${two(k % 60)}00`;
  fs.writeFileSync(path.join(folder, `${i + 1}.vcs`),
    `BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:${['MEETING', 'PHONE CALL', 'MISCELLANEOUS'][i % 3]}\r\n` +
    `DESCRIPTION:Appointment ${k} with a few words\r\n${i % 4 === 0 ? `AALARM:${start}\r\n` : ''}` +
    `DTSTART:${start}\r\nDTEND:${start}\r\n${i % 5 === 0 ? 'RRULE:D1\r\n' : ''}END:VEVENT\r\nEND:VCALENDAR\r\n`);
}

const app = await startPhonaria({
  dir, binary: path.join(buildDir, 'app', 'phonaria'),
  settings: { Settings: { Page: 8 }, 'Calendar\\View': { SortIndex: 6, Ascending: 1 } },
});
try {
  const page = await app.openShell({ bypassCSP: true });
  page.on('crash', () => console.error('the shell page crashed'));
  const rowsOf = (n) => `(doc) => doc.querySelectorAll('tr[data-p]').length === ${n}`;
  const shown = [];
  const sorted = [[], []];  // by the order the header then offers: 0 once ascending, 1 once descending
  for (let i = 0; i < ROUNDS; ++i) {
    shown.push(await measure(page, () => page.locator('#toolbar .tb', { hasText: '日程' }).click(), rowsOf(ENTRIES)));
    for (const order of [1, 0]) {
      sorted[order].push(await measure(page, () => page.frameLocator('#view').locator('th a', { hasText: '起始日期' }).click(),
        `(doc) => doc.querySelectorAll('tr[data-p]').length === ${ENTRIES} && ` +
        `!!doc.querySelector('th a[href="/vcalendar/sortorder=${order}"]')`));
    }
    await page.locator('#toolbar .tb', { hasText: '帮助' }).click();
  }
  header(`calendar page with ${ENTRIES} local entries`, ROUNDS);
  report('toolbar: show the calendar page', shown);
  report('sort header: start date, descending', sorted[1]);
  report('sort header: start date, ascending', sorted[0]);
} finally {
  await app.stop();
  app.cleanup();
}
