// Small helpers for building the shell's elements.

export const $ = (sel, root = document) => root.querySelector(sel);

// A new element with its class and text (set as text, never as markup).
export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// A menu or control text with its "&x" access key underlined.
export function mnemonic(text) {
  const span = document.createElement('span');
  const m = /^(.*?)&(.)(.*)$/.exec(text);
  if (!m) { span.textContent = text; return span; }
  span.append(m[1]);
  const u = document.createElement('u');
  u.textContent = m[2];
  span.append(u, m[3]);
  return span;
}

// A picture with no text of its own.
export function picture(src) {
  const img = document.createElement('img');
  img.src = src;
  img.alt = '';
  return img;
}
