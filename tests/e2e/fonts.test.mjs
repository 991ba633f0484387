// The Chinese labels are drawn with real glyphs: the toolbar's captions and the view's row
// labels, in the fonts the pages ask for, compared picture by picture with a character no
// font has (drawn as the missing-glyph box). Widths alone cannot tell: the CJK fonts draw
// their missing-glyph box one em wide, as wide as a real ideograph.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPhonaria, viewFrame } from './lib/harness.mjs';

let app;
let page;

before(async () => {
  app = await startPhonaria();
  page = await app.openShell();
});

after(async () => {
  if (app) {
    await app.stop();
    app.cleanup();
  }
});

// In the element's own font: whether the label's first two different characters draw
// pictures of their own, unlike each other and unlike the missing-glyph box.
function measureGlyphs(element) {
  const text = element.textContent.trim();
  const style = getComputedStyle(element);
  const font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const canvas = document.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.font = font;
  const picture = (ch) => {
    ctx.clearRect(0, 0, 64, 64);
    ctx.fillText(ch, 4, 40);
    return Array.from(ctx.getImageData(0, 0, 64, 64).data).join(',');
  };
  const [first, second] = [...new Set(text)];
  const box = picture('\u{10FFFD}');
  return {
    text,
    font,
    distinct: picture(first) !== picture(second),
    notBoxes: picture(first) !== box && picture(second) !== box,
    fontAvailable: document.fonts.check(font, text),
  };
}

function assertDrawn(m) {
  assert.match(m.text, /^[\u4e00-\u9fff]{2,}/, `a Chinese label: ${m.text}`);
  assert.ok(m.notBoxes, `"${m.text}" in ${m.font} is drawn as missing-glyph boxes`);
  assert.ok(m.distinct, `"${m.text}" in ${m.font}: two characters draw the same picture`);
  assert.ok(m.fontAvailable, `no font for "${m.text}" in ${m.font}`);
}

test('the toolbar caption and a row label of the view are drawn with Chinese glyphs', async () => {
  const toolbar = await page.locator('#toolbar .tb span').first().evaluate(measureGlyphs);
  assert.equal(toolbar.text, '手机信息');
  assertDrawn(toolbar);
  const row = await viewFrame(page).locator('td', { hasText: /^生产厂商$/ }).first().evaluate(measureGlyphs);
  assertDrawn(row);
});
