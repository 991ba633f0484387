// The File menu's "恢复到手机...": an archive made by the program's own backup written back
// to another phone (phonesim on a copy of the image with a file gone), only the files area
// chosen, the plans asked about once, and the summary per area.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startPhonaria, makeTempDir } from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';

const dialogCaptioned = (page, caption) =>
  page.locator('.window[data-kind="dialog"]', { has: page.locator('.caption', { hasText: new RegExp(`^${caption}$`) }) });

async function chooseFromFileMenu(page, text) {
  await page.locator('#menubar .menu[data-menu="file"]').dispatchEvent('mousedown');
  const menu = page.locator('body > .popupmenu');
  await menu.waitFor();
  assert.deepEqual((await menu.locator(':scope > .item').evaluateAll((items) => items.map((i) => i.dataset.text))).slice(0, 2),
    ['备份手机...', '恢复到手机...']);
  await menu.locator(`.item[data-text="${text}"]`).click();
}

async function chooseFolder(page, folder) {
  const dialog = page.locator('.window[data-kind="folder"]');
  await dialog.waitFor();
  await page.waitForFunction(() => document.querySelector('.window[data-kind="folder"] .path')?.value);
  if (folder) await dialog.locator('.path').fill(folder);
  await dialog.locator('.ok').click();
  await dialog.waitFor({ state: 'detached' });
}

const rowsOf = (dialog) => dialog.locator('.report tr[data-row] td').allTextContents();

test('restore writes the chosen area back after one question and sums it up', async () => {
  const dir = makeTempDir();
  const program = path.join(dir, 'program');
  try {
    // The archive: the program's own backup of demo-s55.
    for (const phone of ['a', 'b']) fs.mkdirSync(path.join(dir, phone));
    const source = await startPhonesim(path.join(dir, 'a'));
    let app = await startPhonaria({ dir: program, settings: { Settings: { Port: 1, COM1: source.device } } });
    let page = await app.openShell();
    await chooseFromFileMenu(page, '备份手机...');
    await chooseFolder(page);
    const backupSummary = dialogCaptioned(page, '备份手机');
    await backupSummary.waitFor({ timeout: 120000 });
    assert.equal(await backupSummary.locator('[data-ctl="1000"]').textContent(), '备份完成。');
    await app.stop();
    await source.stop();
    const backup = path.join(program, 'home', 'Phonaria', 'Backup');
    const archive = path.join(backup, fs.readdirSync(backup)[0]);

    // The phone to restore to lacks a file of the archive.
    const target = await startPhonesim(path.join(dir, 'b'), { prepare: (image) => fs.rmSync(path.join(image, 'files', 'Misc', 'readme.txt')) });
    app = await startPhonaria({ dir: program, settings: { Settings: { Port: 1, COM1: target.device } } });
    try {
      page = await app.openShell();
      await chooseFromFileMenu(page, '恢复到手机...');
      await chooseFolder(page, archive);

      // Every area the restore knows offered, in its order and checked; only the files stay chosen.
      const areas = dialogCaptioned(page, '恢复到手机');
      await areas.waitFor();
      const boxes = areas.locator('label.check');
      const labels = await boxes.locator(':scope > span').allTextContents();
      const known = ['文件', '图片和铃声', '通讯录', '电话簿', '日历', '短信'];
      assert.equal(labels[0], '文件');
      assert.deepEqual(labels, known.filter((label) => labels.includes(label)), `areas offered: ${labels}`);
      for (const label of labels.slice(1)) {
        const box = boxes.filter({ hasText: label }).locator('input');
        assert.equal(await box.isChecked(), true);
        await box.uncheck();
      }
      await areas.locator('[data-ctl="1"]').click();

      // One question with the plans; the files area says what it writes.
      const plans = page.locator('.window[data-kind="dialog"]', { has: page.locator('th', { hasText: '恢复计划' }) });
      await plans.waitFor({ timeout: 60000 });
      const planned = await rowsOf(plans);
      assert.match(planned[0], /^\[文件\] 写入 \d+ 项$/);
      assert.ok(planned.some((line) => line.startsWith('写入: ') && line.includes('readme.txt')), planned.join('\n'));
      await plans.locator('[data-ctl="1"]', { hasText: '是' }).click();

      const summary = page.locator('.window[data-kind="dialog"]', { has: page.locator('th', { hasText: '详细信息' }) });
      await summary.waitFor({ timeout: 120000 });
      assert.equal(await summary.locator('[data-ctl="1000"]').textContent(), '恢复完成。');
      const lines = await rowsOf(summary);
      assert.match(lines[0], /^\[文件\] 完成: 写入 \d+ 项, 拒绝 0 项$/);
      assert.ok(lines.some((line) => line.startsWith('写入: ') && line.includes('readme.txt')), lines.join('\n'));
      assert.deepEqual(target.file('Misc/readme.txt'), fs.readFileSync(path.join(dir, 'a', 'image', 'files', 'Misc', 'readme.txt')));
    } finally {
      await app.stop();
      await target.stop();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
