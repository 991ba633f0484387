// The ringtones page against a simulated S55: local tunes uploaded as the current ringtone
// and into "\Ringing tone", a refused write, saving without a ringtone, the phone's own
// playback, and the page's player. Each test has a phone of its own (a fresh demo image,
// written back as it changes) and a program of its own.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, viewFrame, dispatched, paneText, waitForPane, makeTempDir, openPage, waitFor, answerFolderPicker,
  endTest,
} from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';

let work;
let sim;
let app;
let page;

const view = () => viewFrame(page);

afterEach(async () => {
  await endTest({ app, peers: [sim], work });
  app = sim = work = null;
});

// A format-0 tune of `notes` quarter notes at 120 beats a minute (half a second each).
function tune(notes) {
  const track = [0x00, 0xC0, 0x00];
  for (let i = 0; i < notes; ++i) track.push(0x00, 0x90, 0x3C + i, 0x60, 0x60, 0x80, 0x3C + i, 0x40);
  track.push(0x00, 0xFF, 0x2F, 0x00);
  const length = [24, 16, 8, 0].map((s) => (track.length >> s) & 0xFF);
  return Buffer.from([...Buffer.from('MThd'), 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, ...Buffer.from('MTrk'), ...length, ...track]);
}

async function launch(prepare = () => {}) {
  work = makeTempDir('ringtones-e2e-');
  sim = await startPhonesim(work, { prepare });
  app = await startPhonaria({ settings: { Settings: { Port: 1, COM1: sim.device, Page: 3 } } });
  page = await openPage(app, '铃声');
}

// Points the open file or folder dialog at `folder` (after it showed its first folder).
async function openFolderIn(w, folder) {
  const input = w.locator('input.path');
  for (let i = 0; i < 200 && !(await input.inputValue()); ++i) await page.waitForTimeout(50);
  await input.fill(folder);
  await input.press('Enter');
  await page.waitForFunction(([kind, f]) => document.querySelector(`.window[data-kind="${kind}"] input.path`)?.value === f,
    [await w.getAttribute('data-kind'), folder]);
}

// A folder of tunes, chosen as the page's local source.
async function chooseTunes(files) {
  const folder = path.join(work, 'tunes');
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '本地' }).click();
    await answerFolderPicker(page, folder);
  });
  return folder;
}

async function click(text) {
  await dispatched(page, () => view().locator('a', { hasText: text }).first().click(), { timeout: 60000 });
}

// Clicks a link of the row that shows `name`.
async function rowLink(name, text) {
  const row = view().locator('tr', { has: view().locator('td', { hasText: name }) }).last();
  await dispatched(page, () => row.locator('a', { hasText: text }).click(), { timeout: 60000 });
}

test('local tunes go to the current ringtone and to \\Ringing tone; a refused write fails', async () => {
  await launch();
  const song = tune(3);
  await chooseTunes({ 'song.mid': song, 'a%5Cb.mid': tune(2), 'page.mid': '<html>404</html>', 'notes.txt': 'x' });
  assert.match(await view().locator('body').innerText(), /本地铃声，共3首，当前页3首/);

  await rowLink('song.mid', '上传');
  assert.equal(await paneText(page, 'work'), '保存铃声成功');
  await waitFor('mid-0', () => sim.object('mid', 0)?.equals(song));

  // What is no MIDI tune never reaches the phone.
  await rowLink('page.mid', '上传');
  assert.equal(await paneText(page, 'work'), '获取铃声失败');
  assert.ok(sim.object('mid', 0).equals(song));

  await click('铃声文件夹');
  assert.match(await view().locator('body').innerText(), /\\Ringing tone/);
  await rowLink('a%5Cb.mid', '上传');
  assert.equal(await paneText(page, 'work'), '保存铃声成功');
  await waitFor('a_b.mid', () => sim.file('Ringing tone/a_b.mid'));
  assert.ok((await view().locator('body').innerText()).includes('a_b.mid'));

  await click('当前铃声');
  assert.equal(await sim.control('fault error:^SBNW'), 'ok');
  await rowLink('a%5Cb.mid', '上传');
  assert.equal(await paneText(page, 'work'), '保存铃声失败');
  assert.ok(sim.object('mid', 0).equals(song));
});

test('saving without a current ringtone leaves the file alone; the phone plays its ringtone on and off', async () => {
  await launch((image) => fs.rmSync(path.join(image, 'objects', 'mid-0.mid')));
  const folder = path.join(work, 'saved');
  fs.mkdirSync(folder);
  const kept = path.join(folder, 'keep.mid');
  fs.writeFileSync(kept, 'earlier tune');
  await dispatched(page, async () => {
    await view().locator('a', { hasText: '保存' }).click();
    const w = page.locator('.window[data-kind="filedialog"]');
    await w.waitFor();
    await openFolderIn(w, folder);
    await w.locator('.name').fill('keep.mid');
    await w.locator('.ok').click();
    const confirm = page.locator('.window[data-kind="local"]');
    await confirm.waitFor();
    await confirm.locator('button', { hasText: '是(Y)' }).click();
  }, { timeout: 60000 });
  await waitForPane(page, 'work', '没有铃声');
  assert.equal(fs.readFileSync(kept, 'utf8'), 'earlier tune');

  const onoff = view().locator('a[href="/ringtone/onoff"]');
  await dispatched(page, () => onoff.click());
  assert.equal(await onoff.textContent(), '关闭');
  await dispatched(page, () => onoff.click());
  assert.equal(await view().locator('a[href="/ringtone/onoff"]').textContent(), '听取');
});

test('the player plays a row rendered to WAV and shows its name as text', async () => {
  await launch();
  const shown = '<i>tune & more.mid';
  await chooseTunes({ [shown]: tune(4) });
  await rowLink('tune', '试听');
  await page.waitForFunction(() => {
    const audio = document.querySelector('#view').contentDocument.querySelector('#player_audio');
    return audio && audio.readyState >= 1 && audio.duration > 0;
  }, null, { timeout: 30000 });
  const player = await page.evaluate(() => {
    const doc = document.querySelector('#view').contentDocument;
    const audio = doc.querySelector('#player_audio');
    return { duration: audio.duration, src: audio.getAttribute('src'), name: doc.querySelector('#media_name').textContent,
      markup: doc.querySelector('#media_name').children.length, shown: getComputedStyle(doc.querySelector('#floater')).display };
  });
  assert.ok(player.duration > 2 && player.duration < 3, String(player.duration));
  assert.match(player.src, /^\/local\/.*temp~\/.*\.wav\?v=/);
  assert.equal(player.name, shown);
  assert.equal(player.markup, 0);
  assert.equal(player.shown, 'block');
  assert.ok(fs.existsSync(path.join(app.systemFolder, 'temp~', shown)));
});
