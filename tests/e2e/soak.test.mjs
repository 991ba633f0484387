// The soak: a long run of mixed tasks against a simulated phone through the program's own
// dispatch (the posts the shell page makes, without a browser), watching the process's
// resident memory, open descriptors and threads, and ending with a clean exit under the
// sanitizers (no leak, no report). PHONARIA_SOAK_TASKS sets the count (200 by default, the
// full form runs 1000).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startPhonaria, makeTempDir, sourceDir, endTest } from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';
import { openSession } from './lib/session.mjs';

const TASKS = Number(process.env.PHONARIA_SOAK_TASKS || 200);
const EVERY = 100;
// Tasks run before the first sample, not counted: by then every page has been shown and every
// kind of task has run many times, so caches, worker and the allocator's pools have their
// working size (memory climbs for about 500 tasks and then moves by some megabytes).
const WARM_UP = 500;
// Bounds of growth over the first sample. Under ASan freed blocks of varying sizes leave
// the allocator's pages partly used, so resident memory creeps by about 1.5 MB over 1,000
// tasks after the warm-up without any leak (with a constant task it stays flat within 1 MB
// over 10,000). 8 MB fails a run that keeps about 8 kB per task (a page's document with its
// published copy and events); smaller leaks of lost blocks are LeakSanitizer's at exit.
const RSS_GROWTH_KB = 8 * 1024;
// A task may hold a connection or a port open when the sample is taken.
const FD_GROWTH = 4;
const THREAD_GROWTH = 2;

const PAGES = ['info', 'sms', 'logo', 'ringtone', 'vcard', 'vcalendar', 'ebook', 'explorer', 'help'];

// The tasks, each a kind and what it posts; a fixed sequence drawn from a seeded generator,
// so a failing run can be repeated.
const MIXED = [
  // page switches, by address and by the toolbar
  ...PAGES.map((key) => ({ kind: 'page', address: `about:blank/${key}/` })),
  ...PAGES.map((key) => ({ kind: 'toolbar', page: key })),
  // phone reads
  { kind: 'phone', address: 'about:blank/info/read' },
  { kind: 'phone', address: 'about:blank/sms/read=mobile' },
  { kind: 'phone', address: 'about:blank/sms/read=sim' },
  { kind: 'phone', address: 'about:blank/vcard/read=mobile' },
  { kind: 'phone', address: 'about:blank/vcard/read=phonebook' },
  { kind: 'phone', address: 'about:blank/vcalendar/read=mobile' },
  { kind: 'phone', address: 'about:blank/explorer/refresh' },
  { kind: 'phone', address: 'about:blank/explorer/browse=%5CMisc' },
  { kind: 'phone', address: 'about:blank/explorer/browse=%5CBitmap' },
  { kind: 'phone', address: 'about:blank/logo/target=logo' },
  { kind: 'phone', address: 'about:blank/logo/target=screensaver' },
  { kind: 'phone', address: 'about:blank/ringtone/target=current' },
  { kind: 'phone', address: 'about:blank/ebook/mobile' },
  // local-only commands
  { kind: 'local', address: 'about:blank/help/version' },
  { kind: 'local', address: 'about:blank/sms/read=smsfolder' },
  { kind: 'local', address: 'about:blank/vcard/read=vcard' },
  { kind: 'local', address: 'about:blank/logo/target=folder' },
  { kind: 'local', address: 'about:blank/logo/page=next' },
  { kind: 'local', address: 'about:blank/ringtone/target=folder' },
  { kind: 'local', address: 'about:blank/info/refresh=time' },
  // sorts
  { kind: 'sort', address: 'about:blank/sms/sort=1' },
  { kind: 'sort', address: 'about:blank/sms/sortorder=0' },
  { kind: 'sort', address: 'about:blank/vcard/sort=2' },
  { kind: 'sort', address: 'about:blank/vcard/sortorder=1' },
  { kind: 'sort', address: 'about:blank/vcalendar/sort=1' },
  { kind: 'sort', address: 'about:blank/explorer/sort=1' },
];

function* sequence(count, seed = 18) {
  let x = seed;
  for (let i = 0; i < count; ++i) {
    x = (x * 1103515245 + 12345) % 2147483648;
    yield MIXED[x % MIXED.length];
  }
}

function sample(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)[1]);
  return { rssKb: field('VmRSS'), fds: fs.readdirSync(`/proc/${pid}/fd`).length, threads: field('Threads') };
}

test(`soak: ${TASKS} mixed tasks keep memory, descriptors and threads flat and exit clean`, { timeout: 3600_000 }, async () => {
  const work = makeTempDir('soak-e2e-');
  const sim = await startPhonesim(work, { persist: false });
  const app = await startPhonaria({
    settings: { Settings: { Port: 1, COM1: sim.device, Page: 0 } },
    env: {
      // Leaks are this test's business. Without ASan's quarantine of freed blocks (up to
      // 256 MB) the resident size is a figure of what the program holds.
      ASAN_OPTIONS: 'detect_leaks=1:abort_on_error=1:quarantine_size_mb=0',
      LSAN_OPTIONS: `suppressions=${path.join(sourceDir, 'scripts', 'lsan.supp')}:print_suppressions=0`,
      UBSAN_OPTIONS: 'halt_on_error=1:print_stacktrace=1',
    },
  });
  let shell;
  try {
    shell = await openSession(app);
    const pid = app.child.pid;
    const samples = [];
    const kinds = {};
    let i = 0;
    let warm = 0;
    const run = (task) => (task.kind === 'toolbar'
      ? shell.showPage(task.page, (s) => s.pageKey === task.page)
      : shell.dispatch(task.address));
    for (const task of sequence(WARM_UP, 7)) { await run(task); ++warm; }
    samples.push({ tasks: 0, ...sample(pid) });
    const started = Date.now();
    console.log(`soak after ${warm} warm-up tasks: VmRSS ${samples[0].rssKb} kB, fds ${samples[0].fds}, threads ${samples[0].threads}`);
    for (const task of sequence(TASKS)) {
      await run(task);
      kinds[task.kind] = (kinds[task.kind] || 0) + 1;
      if (++i % EVERY === 0) {
        const s = sample(pid);
        samples.push({ tasks: i, ...s });
        console.log(`soak ${String(i).padStart(5)} tasks: VmRSS ${s.rssKb} kB, fds ${s.fds}, threads ${s.threads}` +
          ` (${((Date.now() - started) / 1000).toFixed(0)} s)`);
      }
    }
    console.log(`soak tasks by kind: ${JSON.stringify(kinds)}; message boxes cancelled: ${shell.modals.length}`);
    const base = samples[0];
    for (const s of samples.slice(1)) {
      assert.ok(s.rssKb - base.rssKb <= RSS_GROWTH_KB, `VmRSS grew from ${base.rssKb} kB to ${s.rssKb} kB by task ${s.tasks}`);
      assert.ok(s.fds - base.fds <= FD_GROWTH, `descriptors grew from ${base.fds} to ${s.fds} by task ${s.tasks}`);
      assert.ok(s.threads - base.threads <= THREAD_GROWTH, `threads grew from ${base.threads} to ${s.threads} by task ${s.tasks}`);
    }
    shell.close();
    shell = null;
    const result = await app.stop();
    const reports = /AddressSanitizer|LeakSanitizer|runtime error|SUMMARY:/.exec(app.stderr);
    assert.equal(reports, null, `sanitizer report at exit:\n${app.stderr.slice(-4000)}`);
    assert.deepEqual(result, { code: 0, signal: null }, `phonaria ended with ${JSON.stringify(result)}\n${app.stderr.slice(-2000)}`);
  } finally {
    shell?.close();
    await endTest({ app, peers: [sim], work });
  }
});
