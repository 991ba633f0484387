// What the list pages' click-to-paint benchmarks share: one measurement from a click to the
// new document painted, and the report lines with the target beside them.
import { viewSettled } from '../../tests/e2e/lib/harness.mjs';

// A list of thousands of rows is painted within this many ms of the click (median).
export const LIST_TARGET_MS = 300;

// Arms one measurement in the shell page: the next click starts the clock; every animation
// frame checks whether the view shows a new document that `predicateSource` accepts. The
// result: "painted" when that frame fired, "rendered" when its layout and paint were done.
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

// One round: waits for a settled view, arms, clicks, and returns the times.
export async function measure(page, click, predicate) {
  await viewSettled(page, 60000);
  await page.evaluate(arm, predicate.toString());
  await click();
  const times = await page.evaluate(() => window.__benchResult);
  await viewSettled(page, 60000);
  return times;
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export function header(title, rounds) {
  console.log(`${title}, ${rounds} rounds, ms: median (min-max)`);
  console.log(`  ${'case'.padEnd(40)} ${'painted'.padEnd(24)} ${'rendered'.padEnd(24)} target`);
}

// One case's line: painted and rendered, and whether the painted median is within `target`.
export function report(name, rounds, target = LIST_TARGET_MS) {
  const column = (key) => {
    const v = rounds.map((r) => r[key]).sort((a, b) => a - b);
    return `${median(v).toFixed(1).padStart(7)} (${v[0].toFixed(1)}-${v[v.length - 1].toFixed(1)})`.padEnd(24);
  };
  const met = median(rounds.map((r) => r.painted)) <= target;
  console.log(`  ${name.padEnd(40)} ${column('painted')} ${column('rendered')} ${target} ${met ? 'met' : 'MISSED'}`);
}
