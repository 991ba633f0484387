// Page tasks and modal windows, driven through the test-only commands of --test-hooks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startPhonaria, makeTempDir, navigate, waitForPane, waitIdle, messageBox, answerMessageBox, sourceDir,
} from './lib/harness.mjs';

let app;
let page;
let files;

before(async () => {
  files = makeTempDir('phonaria-files-');
  fs.mkdirSync(path.join(files, '子目录'));
  fs.writeFileSync(path.join(files, '笔记.txt'), 'hello');
  fs.writeFileSync(path.join(files, 'b.txt'), 'b');
  fs.writeFileSync(path.join(files, 'picture.bmp'), 'x');
  app = await startPhonaria({ testHooks: true, env: { PHONARIA_TEST_FOLDER: files } });
  page = await app.openShell();
});

after(async () => {
  if (app) {
    await app.stop();
    app.cleanup();
  }
  fs.rmSync(files, { recursive: true, force: true });
});

// The width of the picture at `url` once loaded; 0 when it did not load.
const loadedWidth = (url) => page.evaluate((u) => {
  const img = new Image();
  img.src = u;
  return img.decode().then(() => img.naturalWidth, () => 0);
}, url);

test('a second click while a task runs does nothing', async () => {
  const shown = await page.evaluate(() => window.__phonaria.state().page);
  await navigate(page, 'about:blank/test/sleep=2500');
  await waitForPane(page, 'work', '测试任务运行中');
  assert.equal(await page.locator('#toolbar .tb', { hasText: '短消息' }).isDisabled(), true);
  assert.equal(await page.locator('#pane-message').textContent(), '工作中...');
  // A click on a page link while busy is refused, and hovering shows the busy text.
  const label = await page.evaluate(async () => (await (await fetch('/label?a=' + encodeURIComponent('about:blank/info/sort=1'))).json()).text);
  assert.equal(label, '工作中...');
  await navigate(page, 'about:blank/sms/');
  await navigate(page, 'about:blank/test/status=second');
  await waitForPane(page, 'work', '测试任务完成');
  await waitIdle(page);
  assert.equal(await page.evaluate(() => window.__phonaria.state().page), shown, 'the refused navigation changed nothing');
  assert.equal(await page.locator('#toolbar .tb', { hasText: '短消息' }).isDisabled(), false);
  assert.equal(await page.locator('#pane-work').textContent(), '测试任务完成');
});

test('message boxes from a worker task and from the UI loop, every button set', async () => {
  const sets = [
    [0, ['确定'], '确定', 1],
    [1, ['确定', '取消'], '取消', 2],
    [2, ['是(Y)', '否(N)'], '否(N)', 7],
    [3, ['中止(A)', '重试(R)', '忽略(I)'], '重试(R)', 4],
  ];
  for (const where of ['msgbox', 'uimsgbox']) {
    for (const [set, labels, press, value] of sets) {
      await navigate(page, `about:blank/test/${where}=${set}`);
      const box = await messageBox(page);
      assert.equal(box.text, '测试消息\n第二行');
      assert.equal(box.icon, 'question');
      assert.deepEqual(box.buttons, labels);
      if (where === 'msgbox') assert.equal(await page.evaluate(() => document.body.dataset.busy), 'true');
      await answerMessageBox(page, press);
      await waitForPane(page, 'work', `answer=${value}`);
      await waitIdle(page);
    }
  }
});

test('an open message box is shown again to a shell that connects later', async () => {
  await navigate(page, 'about:blank/test/msgbox=2');
  await messageBox(page);
  const second = await (await page.context().browser().newContext()).newPage();
  await second.goto(app.startAddress());
  const box = await messageBox(second);
  assert.deepEqual(box.buttons, ['是(Y)', '否(N)']);
  await answerMessageBox(second, '是(Y)');
  await page.locator('.window[data-kind="msgbox"]').waitFor({ state: 'detached' });
  await waitForPane(page, 'work', 'answer=6');
  await second.context().close();
});

test('each message icon is a picture of the program that loads', async () => {
  for (const [number, name] of [[0, 'information'], [1, 'question'], [2, 'warning']]) {
    await navigate(page, `about:blank/test/icon=${number}`);
    assert.equal((await messageBox(page)).icon, name);
    const picture = page.locator('.window[data-kind="msgbox"] .icon img');
    assert.equal(await picture.getAttribute('src'), `/res/icons/${name}.png`);
    assert.ok(await loadedWidth(await picture.getAttribute('src')) > 0, name);
    await answerMessageBox(page, '确定');
    await waitForPane(page, 'work', `icon=${number}`);
    await waitIdle(page);
  }
});

test('a remote dialog round trip: typing, ticking, choosing, a handler, OK', async () => {
  await navigate(page, 'about:blank/test/dialog');
  const dialog = page.locator('.window[data-kind="dialog"]');
  await dialog.waitFor();
  assert.equal(await dialog.locator('.caption').textContent(), '测试对话框');
  const edit = dialog.locator('[data-ctl="100"]');
  assert.equal(await edit.inputValue(), '初始');
  // Emptying the edit disables OK (a handler on the program side).
  await edit.fill('');
  await page.waitForFunction(() => document.querySelector('.window[data-kind="dialog"] [data-ctl="1"]').disabled);
  await edit.fill('你好 dialog');
  await page.waitForFunction(() => !document.querySelector('.window[data-kind="dialog"] [data-ctl="1"]').disabled);
  await dialog.locator('[data-ctl="101"] input').check();
  await dialog.locator('[data-ctl="102"]').selectOption({ index: 2 });
  await dialog.locator('[data-ctl="103"]').click();
  await dialog.locator('[data-ctl="104"]', { hasText: '你好 dialog' }).waitFor();
  // Control positions follow dialog units (x 135 units ≈ 202 px).
  const box = await dialog.locator('[data-ctl="103"]').evaluate((el) => parseFloat(el.style.left));
  assert.equal(box, 202.5);
  await dialog.locator('[data-ctl="1"]').click();
  await waitForPane(page, 'work', 'dialog=1 text=你好 dialog check=1 combo=2');
  await dialog.waitFor({ state: 'detached' });
});

test('a remote dialog cancelled with Escape', async () => {
  await navigate(page, 'about:blank/test/dialog');
  const dialog = page.locator('.window[data-kind="dialog"]');
  await dialog.waitFor();
  await dialog.locator('[data-ctl="100"]').press('Escape');
  await waitForPane(page, 'work', /^dialog=2 /);
});

test('the file dialog chooses a real file, filters by type, and must-exist holds', async () => {
  await navigate(page, 'about:blank/test/file=open');
  const dialog = page.locator('.window[data-kind="filedialog"]');
  await dialog.waitFor();
  await dialog.locator('.entry.file').first().waitFor();
  assert.deepEqual(await dialog.locator('.entry.dir').allTextContents(), ['子目录']);
  assert.deepEqual(await dialog.locator('.entry.file').allTextContents(), ['b.txt', '笔记.txt']);
  await dialog.locator('.filter').selectOption({ index: 1 });
  await dialog.locator('.entry.file', { hasText: 'picture.bmp' }).waitFor();
  // A name that does not exist is refused by the dialog itself.
  await dialog.locator('.name').fill('missing.txt');
  await dialog.locator('.ok').click();
  await page.locator('.window[data-kind="local"]').waitFor();
  await page.locator('.window[data-kind="local"] button').click();
  await dialog.locator('.entry.file', { hasText: '笔记.txt' }).dblclick();
  await waitForPane(page, 'work', `file=${path.join(files, '笔记.txt')}`);
  await dialog.waitFor({ state: 'detached' });
});

test('the file dialog: multi-selection, cancel, and the overwrite prompt of save', async () => {
  await navigate(page, 'about:blank/test/file=multi');
  let dialog = page.locator('.window[data-kind="filedialog"]');
  await dialog.locator('.entry.file').first().waitFor();
  await dialog.locator('.entry.file', { hasText: 'b.txt' }).click();
  await dialog.locator('.entry.file', { hasText: '笔记.txt' }).click({ modifiers: ['Control'] });
  await dialog.locator('.ok').click();
  await waitForPane(page, 'work', `file=${path.join(files, 'b.txt')};${path.join(files, '笔记.txt')}`);

  await navigate(page, 'about:blank/test/file=open');
  dialog = page.locator('.window[data-kind="filedialog"]');
  await dialog.locator('.cancel').click();
  await waitForPane(page, 'work', 'file=cancel');

  await navigate(page, 'about:blank/test/file=save');
  dialog = page.locator('.window[data-kind="filedialog"]');
  await dialog.locator('.entry.file').first().waitFor();
  assert.equal(await dialog.locator('.name').inputValue(), '新文件.txt');
  await dialog.locator('.name').fill('b');
  await dialog.locator('.ok').click();
  const confirm = page.locator('.window[data-kind="local"]');
  await confirm.waitFor();
  assert.match(await confirm.textContent(), /已存在/);
  await confirm.locator('button', { hasText: '是(Y)' }).click();
  await waitForPane(page, 'work', `file=${path.join(files, 'b.txt')}`);
});

test('the folder picker presets the folder and returns the chosen one', async () => {
  await navigate(page, 'about:blank/test/folder');
  const dialog = page.locator('.window[data-kind="folder"]');
  await dialog.locator('.entry.dir').first().waitFor();
  assert.equal(await dialog.locator('.path').inputValue(), fs.realpathSync(files));
  await dialog.locator('.entry.dir', { hasText: '子目录' }).click();
  await dialog.locator('.ok').click();
  await waitForPane(page, 'work', `folder=${path.join(fs.realpathSync(files), '子目录')}`);
});

test('folders and files of the file dialog show pictures of the program that load', async () => {
  await navigate(page, 'about:blank/test/file=open');
  const dialog = page.locator('.window[data-kind="filedialog"]');
  await dialog.locator('.entry.file').first().waitFor();
  const pictures = await dialog.locator('.entry').evaluateAll((entries) => entries.map((e) => {
    const before = getComputedStyle(e, '::before');
    return { kind: e.className, content: before.content, url: (before.backgroundImage.match(/^url\("(.*)"\)$/) || [])[1] };
  }));
  assert.deepEqual(new Set(pictures.map((p) => p.kind)), new Set(['entry dir', 'entry file']));
  for (const p of pictures) {
    assert.equal(p.content, '""', p.kind);
    assert.ok(p.url && await loadedWidth(p.url) > 0, JSON.stringify(p));
  }
  await dialog.locator('.cancel').click();
  await waitForPane(page, 'work', 'file=cancel');
});

test('the shell writes no emoji, which a desktop without an emoji font shows as empty boxes', async () => {
  const names = fs.readdirSync(path.join(sourceDir, 'web'), { recursive: true }).filter((n) => /\.(html|js|css)$/.test(n));
  assert.ok(names.includes('shell.js') && names.includes('shell.css'), names.join());
  for (const name of names) {
    const text = await page.evaluate(async (u) => {
      const res = await fetch(u);
      return res.ok ? res.text() : null;
    }, `/web/${name}`);
    assert.notEqual(text, null, name);
    assert.deepEqual(text.match(/\p{Extended_Pictographic}|\uFE0F/gu) || [], [], name);
  }
});

test("the file dialog's location box: a folder is listed, a file is chosen, a name is taken in the shown folder", async () => {
  const real = fs.realpathSync(files);
  const cases = [
    // A full path to a file opens it.
    { kind: 'open', steps: [{ typed: path.join(files, '笔记.txt') }], chosen: path.join(real, '笔记.txt') },
    // A folder is listed; a name without "/" is taken relative to the folder shown.
    { kind: 'open', steps: [{ typed: '子目录', listed: path.join(real, '子目录') }, { typed: '../b.txt' }], chosen: path.join(real, 'b.txt') },
    // An open dialog refuses a file that is not there and stays open.
    { kind: 'open', steps: [{ typed: path.join(files, 'missing.txt'), refused: 'missing.txt\n找不到文件。' }, { typed: '笔记.txt' }],
      chosen: path.join(real, '笔记.txt') },
    // A save dialog takes a new name in a folder that exists, with its extension added...
    { kind: 'save', steps: [{ typed: path.join(files, '新的') }], chosen: path.join(real, '新的.txt') },
    // ...and asks before replacing a file.
    { kind: 'save', steps: [{ typed: path.join(files, 'b.txt'), replace: true }], chosen: path.join(real, 'b.txt') },
  ];
  for (const { kind, steps, chosen } of cases) {
    await navigate(page, `about:blank/test/file=${kind}`);
    const dialog = page.locator('.window[data-kind="filedialog"]');
    const shown = (f) => page.waitForFunction((folder) => {
      const value = document.querySelector('.window[data-kind="filedialog"] input.path')?.value;
      return folder ? value === folder : !!value;
    }, f);
    await shown();
    const location = dialog.locator('input.path');
    for (const { typed, listed, refused, replace } of steps) {
      await location.fill(typed);
      await location.press('Enter');
      if (listed) await shown(listed);
      const local = page.locator('.window[data-kind="local"]');
      if (refused) {
        await local.waitFor();
        assert.ok((await local.locator('.text').textContent()).startsWith(refused));
        await local.locator('button').click();
      }
      if (replace) {
        await local.waitFor();
        assert.match(await local.locator('.text').textContent(), /已存在/);
        await local.locator('button', { hasText: '是(Y)' }).click();
      }
    }
    await waitForPane(page, 'work', `file=${chosen}`);
    await dialog.waitFor({ state: 'detached' });
  }
});

test('the progress dialog runs its task and can be cancelled once', async () => {
  await navigate(page, 'about:blank/test/progress=3');
  await waitForPane(page, 'work', 'progress done=3 cancelled=0');
  await waitIdle(page);

  await navigate(page, 'about:blank/test/progress=60');
  const dialog = page.locator('.window[data-kind="dialog"]');
  await dialog.locator('[data-ctl="1001"]', { hasText: '拷贝文件...' }).waitFor();
  assert.equal(await dialog.locator('.caption').textContent(), '正在拷贝...');
  await page.waitForFunction(() => Number(document.querySelector('[data-ctl="2000"]')?.dataset.pos) >= 2);
  assert.match(await dialog.locator('[data-ctl="1002"]').textContent(), /文件\d+\.txt$/);
  const cancel = dialog.locator('[data-ctl="1005"]');
  assert.equal(await cancel.textContent(), '取消(C)');
  await cancel.click();
  await waitForPane(page, 'work', /^progress done=\d+ cancelled=1$/);
  const done = Number((await page.locator('#pane-work').textContent()).match(/done=(\d+)/)[1]);
  assert.ok(done < 60);
});

test('popup menus return the chosen command; grayed items cannot be chosen', async () => {
  await page.mouse.move(300, 300);
  await navigate(page, 'about:blank/test/menu');
  const menu = page.locator('.popupmenu[data-kind="menu"]');
  await menu.waitFor();
  // A click on a grayed item answers nothing: the menu stays and the program gets the next choice.
  await menu.locator('.item', { hasText: '灰色' }).click();
  assert.equal(await menu.isVisible(), true);
  await menu.locator('.item', { hasText: '第二项' }).click();
  await waitForPane(page, 'work', 'menu=4002');
  await navigate(page, 'about:blank/test/menu');
  await menu.waitFor();
  await page.keyboard.press('Escape');
  await waitForPane(page, 'work', 'menu=0');
});
