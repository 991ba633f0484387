// The shell page's scripts stay small enough to read: no function in web/ over 60 lines,
// and the entry module web/shell.js under 200 lines. Reads the files only; no browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { functionLengths } from './lib/function-lengths.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');
const MAX_FUNCTION = 60;
const scripts = fs.readdirSync(web, { recursive: true }).filter((n) => n.endsWith('.js')).sort();

test('the scan finds functions of every form and measures them', () => {
  const body = (n) => Array.from({ length: n }, (_, i) => `  x += ${i}; // { not a brace`).join('\n');
  const src = [
    "const re = /[{(]/g; const t = `a ${ { b: '}' }.b } c`;",
    `function declared(a) {\n${body(3)}\n}`,
    `const arrow = (a) => {\n${body(61)}\n};`,
    'class C {',
    `  async method(a, b) {\n${body(1)}\n  }`,
    '}',
    'if (a) { b(); } for (;;) { break; }',
  ].join('\n');
  const found = functionLengths(src).map(({ name, lines }) => [name, lines]);
  assert.deepEqual(found, [['declared', 5], ['arrow at line 7', 63], ['method', 3]]);
});

test('no function in web/ is longer than 60 lines', () => {
  assert.ok(scripts.includes('shell.js') && scripts.length > 5, scripts.join());
  let counted = 0;
  const long = [];
  for (const name of scripts) {
    const found = functionLengths(fs.readFileSync(path.join(web, name), 'utf8'));
    counted += found.length;
    for (const f of found) if (f.lines > MAX_FUNCTION) long.push(`${name}:${f.line} ${f.name} (${f.lines} lines)`);
  }
  assert.ok(counted > 100, `only ${counted} functions found`);
  assert.deepEqual(long, []);
});

test('the entry module web/shell.js stays under 200 lines', () => {
  const lines = fs.readFileSync(path.join(web, 'shell.js'), 'utf8').split('\n').length;
  assert.ok(lines < 200, `${lines} lines`);
});
