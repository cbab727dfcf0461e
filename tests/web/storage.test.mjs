// Nothing lost in a browser: gor.rep kept in the browser's storage for the
// page, found again by a reload, a new tab or a run started after the end,
// as gor.bak by the start rule of the other targets; both files and a UTF-8
// copy downloadable; forgotten only after a question.
import test from 'node:test';
import assert from 'node:assert/strict';
import {createHash} from 'node:crypto';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {startSuite, openPage, press, typeText, snapshot, waitForScreen, downloadFile, cp866Table,
        serve} from './support.mjs';

const suite = await startSuite(test);
const CP866 = cp866Table(suite.folder);

// Each test in a profile of its own: what one stores, another does not find.
async function freshContext() {
  return suite.browser.createBrowserContext();
}

// One report to gor.rep: Иван's first-name planet, F10.
async function fileReport(page) {
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'F10');
  const report = Buffer.from(await page.evaluate(() => window.gorPage.report()));
  assert.ok(report.length > 4000, `the report was written (${report.length} bytes)`);
  return report;
}

// The stored copy is written after the report; the test waits for it.
const stored = (page) => page.waitForFunction(() => window.gorPage.stored(), {timeout: 5000, polling: 20});

// The ways a page comes back: a reload, a tab closed without a word (as a
// phone discards one) and a new one opened, the program ended and a key.
const RETURNS = [
  {name: 'a reload', again: async (page) => {
    await page.reload({waitUntil: 'load'});
    await waitForScreen(page, 'Нажмите любую клавишу');
    return page;
  }},
  {name: 'a tab closed without a word and a new visit', again: async (page, context) => {
    await page.close({runBeforeUnload: false});
    return openPage(suite.browser, suite.site, {context});
  }},
  {name: 'the program ended and a key to start it again', again: async (page) => {
    await press(page, 'Escape');
    assert.equal((await snapshot(page)).running, false);
    assert.equal(await page.$eval('#kept-note', (note) => note.hidden), false, 'the end says the report is kept');
    await page.keyboard.press('Space');
    await waitForScreen(page, 'Нажмите любую клавишу');
    return page;
  }},
];

for (const {name, again} of RETURNS) {
  test(`after ${name}, the report is there again as gor.bak, and gor.rep starts empty`, async () => {
    const context = await freshContext();
    const page = await openPage(suite.browser, suite.site, {context});
    const dialogs = [];
    page.on('dialog', async (dialog) => {
      dialogs.push(dialog.type());
      await dialog.dismiss();
    });
    const report = await fileReport(page);
    await stored(page);
    const back = await again(page, context);
    back.cdp = back.cdp || await back.createCDPSession();
    assert.deepEqual(dialogs, [], 'a stored report needs no question before leaving');
    assert.ok((await downloadFile(back, '#download-backup', 'gor.bak')).equals(report), 'gor.bak is the report');
    assert.equal((await downloadFile(back, '#download', 'gor.rep')).length, 0, 'the new run\'s gor.rep is empty');
    assert.deepEqual(back.problems, []);
    await context.close();
  });
}

test('a run that reports nothing keeps gor.bak; a run that reports replaces it; both survive a new tab', async () => {
  const context = await freshContext();
  let page = await openPage(suite.browser, suite.site, {context});
  const first = await fileReport(page);
  await stored(page);
  // A run without a report: gor.rep stays empty, and the empty file is no
  // reason to replace gor.bak.
  await page.reload({waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  await stored(page);
  await page.reload({waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  page.cdp = await page.createCDPSession();
  assert.ok((await downloadFile(page, '#download-backup', 'gor.bak')).equals(first), 'gor.bak kept through an empty run');
  // Two reports in this run, then a new tab: gor.bak is this run's file.
  const second = await fileReport(page);
  await press(page, 'F10');
  await stored(page);
  const both = Buffer.from(await page.evaluate(() => window.gorPage.report()));
  assert.ok(both.length > second.length, 'the second report follows the first');
  const tab = await openPage(suite.browser, suite.site, {context});
  assert.ok((await downloadFile(tab, '#download-backup', 'gor.bak')).equals(both));
  await context.close();
});

test('gor.txt holds the lines of gor.rep in UTF-8', async () => {
  const context = await freshContext();
  const page = await openPage(suite.browser, suite.site, {context});
  const report = await fileReport(page);
  const text = (await downloadFile(page, '#download-text', 'gor.txt')).toString('utf-8');
  const lines = [...report].map((byte) => (byte === 13 || byte === 10 ? String.fromCharCode(byte) : CP866[byte])).join('');
  assert.equal(text, lines);
  assert.match(text, /Числовидец|Ч и с л о в и д е ц|\u0423 \u0420 \u0410 \u041d/, 'Cyrillic as Cyrillic');
  // The keys are the screen's again after each control.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'input');
  await context.close();
});

test('"Забыть файлы" asks first; a no keeps everything, a yes forgets both files here and in the storage', async () => {
  const context = await freshContext();
  const page = await openPage(suite.browser, suite.site, {context});
  const report = await fileReport(page);
  await stored(page);
  await page.reload({waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  page.cdp = await page.createCDPSession();
  let answer = false;
  const questions = [];
  page.on('dialog', async (dialog) => {
    questions.push(dialog.message());
    if (answer) await dialog.accept();
    else await dialog.dismiss();
  });
  await page.click('#forget');
  assert.equal(questions.length, 1, 'the control asks');
  assert.ok((await downloadFile(page, '#download-backup', 'gor.bak')).equals(report), 'a no forgets nothing');
  answer = true;
  await page.click('#forget');
  await waitForScreen(page, 'Нажмите любую клавишу');
  await stored(page);
  assert.equal(await page.$eval('#download-backup', (button) => button.hidden), true, 'no gor.bak to download');
  await page.reload({waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  assert.equal(await page.$eval('#download-backup', (button) => button.hidden), true, 'nothing stored either');
  assert.deepEqual(await page.evaluate(() => window.gorPage.report()), []);
  await context.close();
});

// The service worker keeps the files the first visit has just loaded: the
// visit costs their bytes once, even from a server that sends no validators.
test('the first visit asks the server for each file once, and the page then starts offline', async () => {
  const context = await freshContext();
  const from = suite.site.requests.length;
  const page = await openPage(suite.browser, suite.site, {context});
  await page.evaluate(() => navigator.serviceWorker.ready);
  const asked = suite.site.requests.slice(from);
  // The browser's own loaders of the icon (the tab's and the manifest's)
  // may each ask for it; the page and its worker ask for nothing twice.
  const twice = asked.filter((url, index) => asked.indexOf(url) !== index && url !== '/icon.svg');
  assert.deepEqual(twice, [], `asked for: ${asked.join(' ')}`);
  for (const file of ['/', '/gor.wasm', '/gor.js', '/page.js', '/sw.js']) assert.ok(asked.includes(file), file);
  await page.setOfflineMode(true);
  await page.reload({waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  await context.close();
});

// A new build: the service worker of the new version keeps the new files,
// not the copies the browser's cache still holds of the old ones.
test('after a new build the page\'s new files are the ones kept', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'gor-site-'));
  cpSync(suite.folder, folder, {recursive: true});
  const site = await serve(folder);
  const context = await freshContext();
  try {
    const page = await context.newPage();
    await page.goto(site.url, {waitUntil: 'load'});
    await page.evaluate(() => navigator.serviceWorker.ready);
    // The new build: page.js changed, and the worker's list and version with it.
    const oldPage = readFileSync(path.join(folder, 'page.js'));
    const newPage = Buffer.concat([oldPage, Buffer.from('\n// a new build\n')]);
    writeFileSync(path.join(folder, 'page.js'), newPage);
    const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
    const worker = readFileSync(path.join(folder, 'sw.js'), 'utf-8');
    assert.ok(worker.includes(digest(oldPage)));
    writeFileSync(path.join(folder, 'sw.js'), worker.replace(digest(oldPage), digest(newPage))
      .replace(/const VERSION = '[^']*'/, 'const VERSION = \'gor-new-build\''));
    await page.reload({waitUntil: 'load'});
    await page.waitForFunction(async () => (await caches.keys()).includes('gor-new-build') &&
                               (await caches.keys()).length === 1, {timeout: 10000, polling: 50});
    const kept = await page.evaluate(async () => (await (await caches.open('gor-new-build')).match('page.js')).text());
    assert.ok(kept.endsWith('// a new build\n'), 'the new page.js is kept');
  } finally {
    await context.close();
    await site.close();
    rmSync(folder, {recursive: true, force: true});
  }
});
