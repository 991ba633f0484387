// The functions of a script and how many lines each spans, found by a small scan of its
// tokens: comments, strings, template literals and regular expressions are skipped, braces
// are matched, and a block is a function's body when it follows "=>", or follows ")" whose
// "(" comes after "function", a function's name or a method's name (not if/for/while/...).

const NOT_CALLS = new Set(['if', 'for', 'while', 'switch', 'catch', 'with', 'return', 'typeof', 'in', 'of', 'await', 'new', 'delete', 'void']);
// After these a "/" starts a regular expression, not a division.
const BEFORE_REGEX = new Set(['(', ',', '=', ':', '[', '!', '&', '|', '?', '{', '}', ';', '+', '-', '*', '%', '<', '>', '~', '^',
  '=>', 'return', 'typeof', 'case', 'do', 'else', 'in', 'of', 'new', 'delete', 'void', 'throw', 'await', 'yield']);

function skipString(src, i, quote) {
  for (++i; i < src.length && src[i] !== quote; ++i) if (src[i] === '\\') ++i;
  return i + 1;
}

function skipRegex(src, i) {
  let inClass = false;
  for (++i; i < src.length; ++i) {
    const ch = src[i];
    if (ch === '\\') ++i;
    else if (ch === '[') inClass = true;
    else if (ch === ']') inClass = false;
    else if (ch === '/' && !inClass) break;
  }
  for (++i; i < src.length && /[a-z]/i.test(src[i]);) ++i;
  return i;
}

// The tokens that matter here: punctuation, words and "=>", each with its line; a template
// literal's text is skipped and its ${...} parts are scanned as code.
export function tokens(src) {
  const out = [];
  const templates = [];  // brace depth at which each open ${ ... } returns to its template
  let depth = 0;
  let line = 1;
  let i = 0;
  const lineAt = (from, to) => { for (let k = from; k < to; ++k) if (src[k] === '\n') ++line; };
  const last = () => (out.length ? out[out.length - 1].text : ';');
  const template = (from) => {
    let k = from;
    for (; k < src.length && src[k] !== '`'; ++k) {
      if (src[k] === '\\') ++k;
      else if (src[k] === '$' && src[k + 1] === '{') { templates.push(++depth); lineAt(from, k + 2); return k + 2; }
    }
    lineAt(from, k + 1);
    return k + 1;
  };
  while (i < src.length) {
    const ch = src[i];
    const start = i;
    if (ch === '\n') { ++line; ++i; continue; }
    if (/\s/.test(ch)) { ++i; continue; }
    if (src.startsWith('//', i)) { while (i < src.length && src[i] !== '\n') ++i; continue; }
    if (src.startsWith('/*', i)) { i = src.indexOf('*/', i + 2) + 2; lineAt(start, i); continue; }
    if (ch === '"' || ch === "'") { i = skipString(src, i, ch); out.push({ text: 'str', line }); continue; }
    if (ch === '`') { out.push({ text: 'str', line }); i = template(i + 1); continue; }
    if (ch === '/' && BEFORE_REGEX.has(last())) { i = skipRegex(src, i); out.push({ text: 're', line }); continue; }
    if (ch === '}' && templates.length && templates[templates.length - 1] === depth) {
      templates.pop(); --depth; i = template(i + 1); continue;
    }
    const word = /^[A-Za-z_$][\w$]*/.exec(src.slice(i, i + 64));
    if (word) { out.push({ text: word[0], line, word: true }); i += word[0].length; continue; }
    if (src.startsWith('=>', i)) { out.push({ text: '=>', line }); i += 2; continue; }
    if (ch === '{') ++depth;
    if (ch === '}') --depth;
    out.push({ text: ch, line });
    ++i;
  }
  return out;
}

// The name of the function whose body opens at token k ("{"), or null when the block is not one.
function functionAt(toks, k) {
  const before = toks[k - 1];
  if (!before) return null;
  if (before.text === '=>') return `arrow at line ${toks[k].line}`;
  if (before.text !== ')') return null;
  let depth = 0;
  let j = k - 1;
  for (; j >= 0; --j) {
    if (toks[j].text === ')') ++depth;
    else if (toks[j].text === '(' && --depth === 0) break;
  }
  const name = toks[j - 1];
  if (!name) return null;
  if (name.text === 'function') return 'anonymous function';
  if (!name.word || NOT_CALLS.has(name.text)) return null;
  return name.text;
}

// [{ name, line, lines }] for every function body, nested ones included.
export function functionLengths(src) {
  const toks = tokens(src);
  const open = [];
  const found = [];
  toks.forEach((t, k) => {
    if (t.text === '{') open.push({ k, name: functionAt(toks, k) });
    else if (t.text === '}') {
      const block = open.pop();
      if (block && block.name) found.push({ name: block.name, line: toks[block.k].line, lines: t.line - toks[block.k].line + 1 });
    }
  });
  if (open.length) throw new Error(`${open.length} unclosed braces`);
  return found;
}
