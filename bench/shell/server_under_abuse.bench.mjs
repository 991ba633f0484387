#!/usr/bin/env node
// A click's dispatch while the server is abused by strangers without the session: 400 slow
// clients that send a byte every two seconds and never end their heads, and connections that
// stream header lines without end, coming back whenever they are cut off. Prints the click
// figures without and under the abuse, and the program's resident memory idle and at its
// peak during the flood. Starts a release build of `phonaria --no-browser`.
//
//   node bench/shell/server_under_abuse.bench.mjs    (build/release)
//   PHONARIA_BUILD=... BENCH_CLICKS=100 node bench/shell/server_under_abuse.bench.mjs
import path from 'node:path';
import { sourceDir, startPhonaria } from '../../tests/e2e/lib/harness.mjs';
import { openSession } from '../../tests/e2e/lib/session.mjs';
import { clickTimes, figures, headerFlood, residentKb, trickle } from '../../tests/e2e/lib/abuse.mjs';

const buildDir = process.env.PHONARIA_BUILD || path.join(sourceDir, 'build', 'release');
const CLICKS = Number(process.env.BENCH_CLICKS || 60);

const app = await startPhonaria({ binary: path.join(buildDir, 'app', 'phonaria') });
const slow = [];
let flood;
let shell;
try {
  shell = await openSession(app);
  const port = new URL(app.origin).port;
  const host = new URL(app.origin).host;
  await clickTimes(shell, 10);
  const calm = await clickTimes(shell, CLICKS);
  const idle = residentKb(app.child.pid);
  for (let i = 0; i < 400; ++i) slow.push(trickle(port, `GET /doc HTTP/1.1\r\nHost: ${host}\r\nX-Pad: `, '', 2000));
  flood = headerFlood(port, host, 8);
  let peak = idle;
  const sampler = setInterval(() => { peak = Math.max(peak, residentKb(app.child.pid)); }, 100);
  const loaded = await clickTimes(shell, CLICKS, 10000);
  clearInterval(sampler);
  peak = Math.max(peak, residentKb(app.child.pid));
  console.log(`click, calm:                                ${figures(calm)}`);
  console.log(`click, 400 slow clients and a header flood: ${figures(loaded)}`);
  console.log(`header flood: ${(flood.bytes / 1048576).toFixed(0)} MiB sent on ${flood.cut} connections, ` +
    `each cut off after ${(flood.bytes / Math.max(1, flood.cut) / 1024).toFixed(0)} KiB on average ${JSON.stringify(flood.answers)}`);
  console.log(`resident memory: idle ${(idle / 1024).toFixed(1)} MB, peak under abuse ${(peak / 1024).toFixed(1)} MB ` +
    `(+${((peak - idle) / 1024).toFixed(1)} MB)`);
} finally {
  flood?.stop();
  for (const s of slow) s.close();
  shell?.close();
  await app.stop();
  app.cleanup();
}
