// The File menu's "备份手机...": the folder asked, the progress dialog with its areas, rate
// and time left, the summary with the archive's check, and Cancel leaving an archive the next
// run resumes. The phone is phonesim paced to the line (--throttle), so a backup lasts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startPhonaria, makeTempDir } from './lib/harness.mjs';
import { startPhonesim } from './lib/phonesim.mjs';

// Files of `count` x `size` bytes added to the image's Misc folder, so the backup has more to read.
const addFiles = (count, size) => (image) => {
  for (let i = 1; i <= count; i++) {
    fs.writeFileSync(path.join(image, 'files', 'Misc', `big-${i}.bin`), crypto.randomBytes(size));
  }
};

// A phone paced to the line (or as `simOptions` say) and the program connected to it.
async function withPhone(simOptions, body) {
  const dir = makeTempDir();
  const sim = await startPhonesim(dir, { args: ['--throttle'], ...simOptions });
  const app = await startPhonaria({ dir: path.join(dir, 'program'), settings: { Settings: { Port: 1, COM1: sim.device } } });
  try {
    const page = await app.openShell();
    await body(app, page, sim);
  } finally {
    await app.stop();
    await sim.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const fileMenuTexts = async (page) => {
  await page.locator('#menubar .menu[data-menu="file"]').dispatchEvent('mousedown');
  const menu = page.locator('body > .popupmenu');
  await menu.waitFor();
  return menu.locator(':scope > .item').evaluateAll((items) => items.map((i) => i.dataset.text));
};

// Chooses "备份手机..." and confirms the folder offered, the data folder's Backup/.
async function startBackup(app, page) {
  assert.ok((await fileMenuTexts(page)).includes('备份手机...'));
  await page.locator('body > .popupmenu .item[data-text="备份手机..."]').click();
  const folder = page.locator('.window[data-kind="folder"]');
  await folder.waitFor();
  const backup = path.join(app.systemFolder, 'Backup');
  await page.waitForFunction((want) => document.querySelector('.window[data-kind="folder"] .path')?.value === want, backup);
  await folder.locator('.ok').click();
  return backup;
}

const progressDialog = (page) => page.locator('.window[data-kind="dialog"]', { has: page.locator('progress') });
const summaryDialog = (page) => page.locator('.window[data-kind="dialog"]', { has: page.locator('.caption', { hasText: /^备份手机$/ }) });

async function summaryOf(page) {
  const dialog = summaryDialog(page);
  await dialog.waitFor({ timeout: 120000 });
  return {
    headline: await dialog.locator('[data-ctl="1000"]').textContent(),
    lines: await dialog.locator('[data-ctl="1001"] tr[data-row] td').allTextContents(),
  };
}

// The one archive folder made under Backup/ and its manifest.
function archiveOf(backup) {
  const folders = fs.readdirSync(backup);
  assert.equal(folders.length, 1, `archives: ${folders}`);
  const manifest = path.join(backup, folders[0], 'manifest.json');
  assert.ok(fs.existsSync(manifest), 'the archive has its manifest');
  return { folder: path.join(backup, folders[0]), manifest: JSON.parse(fs.readFileSync(manifest, 'utf8')) };
}

test('the File menu lists the backup above print and exit', async () => {
  const app = await startPhonaria({});
  try {
    const page = await app.openShell();
    const texts = await fileMenuTexts(page);
    assert.equal(texts[0], '备份手机...');
    assert.deepEqual(texts.slice(-2), ['打印(P)...', '退出(X)']);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test('a backup shows its areas and time left, then the summary with the check', async () => {
  await withPhone({ prepare: addFiles(6, 16384) }, async (app, page) => {
    const backup = await startBackup(app, page);
    const progress = progressDialog(page);
    await progress.waitFor();
    // Once the first file is read the dialog has a rate against the line and the time left.
    await page.waitForFunction(() => /剩余时间: \d+:\d\d/.test(document.querySelector('[data-ctl="1003"]')?.textContent || ''),
      null, { timeout: 60000 });
    assert.match(await progress.locator('[data-ctl="1001"]').textContent(), /^文件: \d+\/\d+ 个文件, [\d.]+ (B|KB) \/ [\d.]+ KB$/);
    assert.match(await progress.locator('[data-ctl="1003"]').textContent(), /^速度: [\d.]+ (B|KB)\/s \(线路的 \d+%\), 剩余时间: \d+:\d\d$/);

    const summary = await summaryOf(page);
    assert.equal(summary.headline, '备份完成。');
    const { folder, manifest } = archiveOf(backup);
    const files = manifest.files.filter((e) => e.area === 'files').length;
    assert.ok(files >= 6, `files in the manifest: ${files}`);
    assert.equal(manifest.areas.files.complete, true);
    assert.ok(summary.lines.includes(`备份目录: ${folder}/`), summary.lines.join('\n'));
    assert.ok(summary.lines.some((l) => /^读取: \d+ 个文件, [\d.]+ KB$/.test(l)), summary.lines.join('\n'));
    assert.ok(summary.lines.includes(`校验: ${manifest.files.length} 个文件完好`), summary.lines.join('\n'));
  });
});

test('Cancel stops a backup between files and the summary says it can be resumed', async () => {
  await withPhone({ prepare: addFiles(30, 16384) }, async (app, page, sim) => {
    const backup = await startBackup(app, page);
    const progress = progressDialog(page);
    await progress.waitFor();
    // Two files read: the archive has a manifest to resume from.
    await page.waitForFunction(() => {
      const m = /^文件: (\d+)\/(\d+)/.exec(document.querySelector('[data-ctl="1001"]')?.textContent || '');
      return m && Number(m[1]) >= 2;
    }, null, { timeout: 60000 });
    await progress.locator('[data-ctl="1005"]').click();

    const summary = await summaryOf(page);
    assert.match(summary.headline, /^备份已取消。.*继续/);
    const { manifest } = archiveOf(backup);
    assert.equal(manifest.areas.files.complete, false);
    const read = manifest.files.filter((e) => e.area === 'files').length;
    assert.ok(read >= 2, `files read before the cancel: ${read}`);
    assert.ok(summary.lines.includes(`校验: ${manifest.files.length} 个文件完好`), summary.lines.join('\n'));
    // Every file the phone holds was not read: the cancel stopped the run early.
    const onPhone = fs.readdirSync(path.join(sim.image, 'files', 'Misc')).length;
    assert.ok(manifest.files.filter((e) => e.phone_path.includes('big-')).length < onPhone);
  });
});

test('the hostile phone\'s names show as text in the progress dialog, and nothing of them runs', async () => {
  // Every answer a little late, so each file's name stays in the dialog for a while.
  await withPhone({ image: 'hostile', args: ['--fault', 'delay:150'] }, async (app, page) => {
    let dialogs = 0;
    page.on('dialog', (d) => { dialogs += 1; d.dismiss().catch(() => {}); });
    await startBackup(app, page);
    await page.waitForFunction(() => (document.querySelector('[data-ctl="1002"]')?.textContent || '').includes('<svg onload='),
      null, { timeout: 60000 });
    const summary = await summaryOf(page);
    assert.match(summary.headline, /^备份(完成|未完成)/);
    assert.equal(await page.locator('.window svg, .window img[src="x"], .window script').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(dialogs, 0);
  });
});
