// gor's page in headless Chromium: the same sessions as the terminal's,
// typed with real key, mouse and wheel events, give the Linux program's
// video memory cell for cell and its gor.rep byte for byte; and the page's
// own behaviour: F9 and F10 kept from the browser, the reload warning, the
// restart after Esc, the printer's warning, a phone's viewport with touch,
// what the accessibility tree announces, nothing from any other origin, and
// the page offline once visited.
//
// Run by ctest (tests/web/CMakeLists.txt), which gives GOR_WEB_DIR (the
// built page), GOR_WEB_REFERENCE (web_session_reference) and
// GOR_WEB_SESSIONS. Exits with 77, skipped, only when Chromium cannot start.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {readFileSync, readdirSync, mkdtempSync, existsSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {serve, launch, openPage, typeText, press, screenText, snapshot, settle, cellCentre,
        waitForScreen} from './support.mjs';

const SITE_DIR = process.env.GOR_WEB_DIR;
const REFERENCE = process.env.GOR_WEB_REFERENCE;
const SESSIONS = process.env.GOR_WEB_SESSIONS;
if (!SITE_DIR || !REFERENCE || !SESSIONS) {
  console.error('page.test.mjs: run it through ctest (GOR_WEB_DIR, GOR_WEB_REFERENCE, GOR_WEB_SESSIONS)');
  process.exit(2);
}

let browser;
let site;
try {
  browser = await launch();
} catch (error) {
  console.log(`SKIP: headless Chromium cannot start here: ${error.message.split('\n')[0]}`);
  process.exit(77);
}
before(async () => {
  site = await serve(path.resolve(SITE_DIR));
});
after(async () => {
  await browser.close();
  await site.close();
});

const CP866 = (() => {
  const source = readFileSync(path.join(SITE_DIR, 'page.js'), 'utf-8');
  const table = /const CP866 =\s*([\s\S]*?);\n/.exec(source)[1];
  return Function(`return ${table}`)();
})();

function rowOf(cells, row) {
  let text = '';
  for (let column = 0; column < 80; ++column) text += CP866[cells[(row * 80 + column) * 2]];
  return text;
}

function screenOf(cells) {
  return Array.from({length: 25}, (_, row) => rowOf(cells, row)).join('\n');
}

// Equal cell for cell, or the first cell that differs and both screens.
function assertSameScreen(actual, expected, where) {
  for (let i = 0; i < 4000; ++i) {
    if (actual.cells[i] === expected.cells[i]) continue;
    const cell = i >> 1;
    assert.fail(`${where}: row ${Math.floor(cell / 80)}, column ${cell % 80} differs in its ` +
                `${i & 1 ? 'attribute' : 'character'} (${actual.cells[i]}, expected ${expected.cells[i]})\n` +
                `page:\n${screenOf(actual.cells)}\nLinux program:\n${screenOf(expected.cells)}`);
  }
  assert.deepEqual(actual.cursor, expected.cursor, `${where}: the cursor`);
}

// Plays a session file's events on the page; at each check, and at the end,
// the page's screen must be the reference's.
async function playSession(page, lines, reference) {
  let check = 0;
  for (const line of lines) {
    const [verb, ...rest] = line.split(' ');
    const argument = line.slice(verb.length + 1);
    if (verb === 'key') await press(page, argument.replace(/^Ctrl\+/, 'Control+'));
    else if (verb === 'text') await typeText(page, argument);
    else if (verb === 'mouse' || verb === 'click') {
      const {x, y} = await cellCentre(page, Number(rest[0]), Number(rest[1]));
      if (verb === 'mouse') await page.mouse.move(x, y);
      else await page.mouse.click(x, y);
      await settle(page);
    } else if (verb === 'wheel') {
      await page.mouse.wheel({deltaY: Number(rest[0]) * 100});
      await settle(page);
    } else if (verb === 'check') {
      const expected = reference.checks[check++];
      assert.equal(expected.name, argument);
      assertSameScreen(await snapshot(page), expected.screen, `check "${argument}"`);
    } else {
      assert.fail(`unknown session line: ${line}`);
    }
  }
}

function sessionLines(name) {
  return readFileSync(path.join(SESSIONS, name), 'utf-8').split('\n').filter((line) => line && !line.startsWith('#'));
}

// Downloads gor.rep with the page's control, into a folder of its own.
async function download(page) {
  const folder = mkdtempSync(path.join(tmpdir(), 'gor-download-'));
  await page.cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
  await page.click('#download');
  const file = path.join(folder, 'gor.rep');
  for (let tries = 0; tries < 200 && !existsSync(file); ++tries) await new Promise((r) => setTimeout(r, 25));
  assert.ok(existsSync(file), 'the download arrived');
  await new Promise((r) => setTimeout(r, 100));
  const bytes = readFileSync(file);
  rmSync(folder, {recursive: true, force: true});
  return bytes;
}

for (const name of readdirSync(SESSIONS).filter((file) => file.endsWith('.keys')).sort()) {
  test(`the session ${name} gives the Linux program's screens and gor.rep`, async () => {
    const reference = JSON.parse(execFileSync(REFERENCE, [path.join(SESSIONS, name)], {encoding: 'utf-8'}));
    const page = await openPage(browser, site);
    await playSession(page, sessionLines(name), reference);
    const end = await snapshot(page);
    assert.equal(end.running, false, 'the program ended');
    assertSameScreen(end, reference.end.screen, 'the end');
    assert.equal(await page.$eval('#exit-status', (element) => element.textContent), String(reference.end.status));
    assert.ok(await page.$eval('#ended', (element) => !element.hidden), 'the end is shown');
    const downloaded = await download(page);
    assert.ok(Buffer.from(reference.end.report).equals(downloaded),
              `the downloaded gor.rep (${downloaded.length} bytes) is the Linux program's (${reference.end.report.length})`);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
}

test('F9 and F10 do not reach the browser while the screen has the focus', async () => {
  const page = await openPage(browser, site);
  await page.evaluate(() => {
    window.seen = [];
    document.addEventListener('keydown', (event) => window.seen.push([event.key, event.defaultPrevented]));
  });
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'F10', 'F9');
  await waitForScreen(page, 'Пpовеpьте готовность пpинтеpа');
  await press(page, 'Escape');
  const seen = await page.evaluate(() => window.seen);
  for (const key of ['F9', 'F10', 'Enter', 'ArrowRight', 'Escape'])
    assert.deepEqual(seen.find(([name]) => name === key), [key, true], `${key} is the program's`);
  // Tab is the browser's: the focus goes on to the page's controls.
  const page2 = await openPage(browser, site);
  await page2.keyboard.press('Tab');
  assert.notEqual(await page2.evaluate(() => document.activeElement.id), 'input', 'the focus is not trapped');
  assert.deepEqual([...page.problems, ...page2.problems], []);
  await page.close();
  await page2.close();
});

test('leaving the page asks first while gor.rep holds a report not downloaded', async () => {
  const page = await openPage(browser, site);
  const dialogs = [];
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.type());
    await dialog.dismiss();
  });
  await page.evaluate(() => location.reload());  // nothing reported yet: no question
  await waitForScreen(page, 'Нажмите любую клавишу');
  assert.deepEqual(dialogs, []);
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'F10');
  page.evaluate(() => location.reload()).catch(() => {});
  for (let tries = 0; tries < 100 && dialogs.length === 0; ++tries) await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(dialogs, ['beforeunload']);
  assert.ok((await screenText(page)).includes('У Р А Н'), 'the page stayed');
  await download(page);
  await page.evaluate(() => location.reload());  // downloaded: no question
  await waitForScreen(page, 'Нажмите любую клавишу');
  assert.deepEqual(dialogs, ['beforeunload']);
  await page.close();
});

test('after Esc the page shows the exit status, and a key starts the program again', async () => {
  const page = await openPage(browser, site);
  await press(page, 'Enter', 'Escape');
  assert.equal((await snapshot(page)).running, false);
  assert.ok(await page.$eval('#ended', (element) => !element.hidden));
  assert.equal(await page.$eval('#exit-status', (element) => element.textContent), '0');
  assert.match(await page.$eval('#status-live', (element) => element.textContent), /код возврата 0/);
  await page.keyboard.press('Space');
  await waitForScreen(page, 'Нажмите любую клавишу');
  assert.ok(await page.$eval('#ended', (element) => element.hidden));
  // A fresh run: the form is empty again.
  await press(page, 'Enter');
  assert.equal(rowOf((await snapshot(page)).cells, 3).slice(9, 41).trim(), '');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('F9 where printing cannot start gives the printer warning and the program goes on', async () => {
  const page = await openPage(browser, site, {before: (p) => p.evaluateOnNewDocument(() => { window.print = undefined; })});
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'F9', 'Enter');
  await waitForScreen(page, 'Пpинтеp недоступен, отчет не напечатан !');
  await press(page, 'ArrowDown');
  await waitForScreen(page, 'F10-печать в файл');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a phone: the whole screen and the on-screen keys in its width, taps on the keys', async () => {
  const page = await openPage(browser, site, {viewport: {width: 360, height: 740, isMobile: true, hasTouch: true,
                                                         deviceScaleFactor: 2}});
  const layout = await page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect().toJSON();
    return {width: document.documentElement.scrollWidth, screen: box(document.getElementById('screen-box')),
            keys: [...document.querySelectorAll('#keys button')].map(box), height: innerHeight};
  });
  assert.ok(layout.width <= 360, `nothing wider than the phone (${layout.width})`);
  assert.ok(layout.screen.left >= 0 && layout.screen.right <= 360, 'the screen fits the width');
  assert.ok(Math.abs(layout.screen.width / layout.screen.height - 640 / 400) < 0.01, 'in its proportions');
  for (const key of layout.keys) assert.ok(key.right <= 360 && key.bottom <= layout.height, 'every key is in view');
  // A tap on the screen is no key at the title screen.
  const centre = await cellCentre(page, 40, 12);
  await page.touchscreen.tap(centre.x, centre.y);
  await settle(page);
  assert.ok((await screenText(page)).includes('Нажмите любую клавишу'));
  // The on-screen keys are keys: Enter leaves the title, "/" is typed, F10 files.
  const tapKey = async (label) => {
    const button = await page.$(`#keys button[data-key="${label}"]`);
    const box = await button.boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await settle(page);
  };
  await tapKey('Enter');
  await waitForScreen(page, 'Хаpактеpистика планеты');
  await tapKey('/');
  assert.equal(rowOf((await snapshot(page)).cells, 3).slice(9, 11), '/ ');
  await tapKey('Enter');
  await tapKey('ArrowUp');
  await tapKey('ArrowRight');
  await tapKey('F10');
  assert.ok((await page.evaluate(() => window.gorPage.report().length)) > 0, 'F10 wrote gor.rep');
  await tapKey('Escape');
  assert.equal((await snapshot(page)).running, false);
  assert.deepEqual(page.problems, []);
  await page.close();
});
