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
import {readFileSync, readdirSync} from 'node:fs';
import path from 'node:path';
import {startSuite, openPage, typeText, typeKeys, press, screenText, snapshot, settle, cellCentre,
        waitForScreen, downloadFile, giveMouse, pageTables, rowOf} from './support.mjs';

const REFERENCE = process.env.GOR_WEB_REFERENCE;
const SESSIONS = process.env.GOR_WEB_SESSIONS;
if (!REFERENCE || !SESSIONS) {
  console.error('page.test.mjs: run it through ctest (GOR_WEB_DIR, GOR_WEB_REFERENCE, GOR_WEB_SESSIONS)');
  process.exit(2);
}

const suite = await startSuite({before, after});

// The page's tables as the build made them from the C++ ones (tables.js).
const TABLES = pageTables(suite.folder);
const CP866 = TABLES.glyphs;

function screenOf(cells) {
  return Array.from({length: 25}, (_, row) => rowOf(CP866, cells, row)).join('\n');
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
  assert.equal(actual.keyboardFlags, expected.keyboardFlags, `${where}: the BIOS keyboard flags (bit 2: Ctrl)`);
}

// Plays a session file's events on the page; at each check, and at the end,
// the page's screen must be the reference's.
async function playSession(page, lines, reference) {
  let check = 0;
  for (const line of lines) {
    const [verb, ...rest] = line.split(' ');
    const argument = line.slice(verb.length + 1);
    if (verb === 'keys') {
      await typeKeys(page, argument, TABLES.browserNames, async (name) => {
        // With the mouse captured, the first Esc is the browser's: it gives the pointer back.
        if (name === 'Esc' && await page.evaluate(() => document.pointerLockElement !== null)) {
          await press(page, 'Escape');
          await page.waitForFunction(() => document.pointerLockElement === null, {timeout: 2000});
        }
      });
    }
    else if (verb === 'ctrl') {
      // The key as the layout gives it, with Ctrl held (modifier 2).
      const [code, character] = rest;
      await page.cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: character, code, modifiers: 2});
      await page.cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: character, code, modifiers: 2});
      await settle(page);
    }
    else if (verb === 'mouse' || verb === 'click') {
      const {x, y} = await cellCentre(page, Number(rest[0]), Number(rest[1]));
      await giveMouse(page, x, y);
      if (verb === 'mouse') await page.mouse.move(x, y);
      else await page.mouse.click(x, y);
      await settle(page);
    } else if (verb === 'wheel') {
      await giveMouse(page, ...Object.values(await cellCentre(page, 40, 12)));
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

// Downloads gor.rep with the page's control.
const download = (page) => downloadFile(page, '#download', 'gor.rep');

for (const name of readdirSync(SESSIONS).filter((file) => file.endsWith('.keys')).sort()) {
  test(`the session ${name} gives the Linux program's screens and gor.rep`, async () => {
    const reference = JSON.parse(execFileSync(REFERENCE, [path.join(SESSIONS, name)], {encoding: 'utf-8'}));
    const page = await openPage(suite.browser, suite.site);
    await playSession(page, sessionLines(name), reference);
    const end = await snapshot(page);
    assert.equal(end.running, false, 'the program ended');
    assertSameScreen(end, reference.end.screen, 'the end');
    assert.equal(await page.$eval('#exit-status', (element) => element.textContent), String(reference.end.status));
    assert.ok(await page.$eval('#ended', (element) => !element.hidden), 'the end is shown');
    const downloaded = await download(page);
    assert.equal(reference.terminal.status, reference.end.status, 'gor in tmux ended as the emulated PC did');
    assert.ok(Buffer.from(reference.terminal.report).equals(downloaded),
              `the downloaded gor.rep is the one gor in tmux wrote (${reference.terminal.report.length} bytes)`);
    // Shown as text: the code page 866 bytes as their characters, one line a line.
    await page.click('#show-report');
    const shown = await page.$eval('#report-text', (element) => element.textContent);
    const expectedText = reference.end.report.length
      ? [...reference.end.report].map((byte) => CP866[byte]).join('').replace(/\u266a\u25d9/g, '\n')
      : '(файл gor.rep пока пуст)';
    // Its words in Russian to read: the system's Latin p beside Cyrillic letters shown as "р".
    const latinP = (text) => text.replace(/р/g, 'p').replace(/Р/g, 'P');
    assert.equal(latinP(shown), latinP(expectedText));
    assert.doesNotMatch(shown, /[\u0400-\u04ff][pP]|[pP][\u0400-\u04ff]/);
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#report-dialog', (dialog) => dialog.open), false);
    assert.ok(Buffer.from(reference.end.report).equals(downloaded),
              `the downloaded gor.rep (${downloaded.length} bytes) is the Linux program's (${reference.end.report.length})`);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
}

test('F9 and F10 do not reach the browser while the screen has the focus', async () => {
  const page = await openPage(suite.browser, suite.site);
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
  const page2 = await openPage(suite.browser, suite.site);
  await page2.keyboard.press('Tab');
  assert.notEqual(await page2.evaluate(() => document.activeElement.id), 'input', 'the focus is not trapped');
  assert.deepEqual([...page.problems, ...page2.problems], []);
  await page.close();
  await page2.close();
});

// Where the browser keeps nothing for the page (no IndexedDB), a report not
// downloaded lives in the tab alone.
const noStorage = (p) => p.evaluateOnNewDocument(() => {
  Object.defineProperty(window, 'indexedDB', {get: () => undefined});
});

test('leaving the page asks first while gor.rep holds a report that is neither stored nor downloaded', async () => {
  const page = await openPage(suite.browser, suite.site, {before: noStorage});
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
  const page = await openPage(suite.browser, suite.site);
  await press(page, 'Enter', 'Escape');
  assert.equal((await snapshot(page)).running, false);
  assert.ok(await page.$eval('#ended', (element) => !element.hidden));
  assert.equal(await page.$eval('#exit-status', (element) => element.textContent), '0');
  assert.match(await page.$eval('#status-live', (element) => element.textContent), /код возврата 0/);
  // Shift alone is no key; Tab is the browser's.
  await page.keyboard.press('Shift');
  assert.equal((await snapshot(page)).running, false, 'Shift alone starts nothing');
  await page.keyboard.press('Space');
  await waitForScreen(page, 'Нажмите любую клавишу');
  assert.ok(await page.$eval('#ended', (element) => element.hidden));
  // A fresh run: the form is empty again.
  await press(page, 'Enter');
  assert.equal(rowOf(CP866, (await snapshot(page)).cells, 3).slice(9, 41).trim(), '');
  // Keys typed while the program starts again (in the same task as the key
  // that restarts it) reach the new run.
  await press(page, 'Escape');
  await page.$eval('#input', (input) => {
    for (const key of [' ', 'Enter', 'б'])
      input.dispatchEvent(new KeyboardEvent('keydown', {key, bubbles: true, cancelable: true}));
  });
  await waitForScreen(page, 'Хаpактеpистика планеты');
  assert.equal(rowOf(CP866, (await snapshot(page)).cells, 3).slice(9, 10), 'б');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('F9 where printing cannot start gives the printer warning and the program goes on', async () => {
  const page = await openPage(suite.browser, suite.site, {before: (p) => p.evaluateOnNewDocument(() => { window.print = undefined; })});
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'F9', 'Enter');
  await waitForScreen(page, 'Пpинтеp недоступен, отчет не напечатан !');
  // Announced in Russian a voice reads: the Latin p of the system's texts as "р".
  assert.equal(await page.$eval('#status-live', (element) => element.textContent),
               'Пpинтеp недоступен, отчет не напечатан !'.replace(/p/g, 'р'), 'the warning is announced');
  await press(page, 'ArrowDown');
  await waitForScreen(page, 'F10-печать в файл');
  // Esc as the answer ends the run at once: the end says the report was not printed.
  await press(page, 'F9', 'Escape');
  assert.equal((await snapshot(page)).running, false);
  assert.equal(await page.$eval('#print-note', (element) => element.hidden), false);
  assert.match(await page.$eval('#status-live', (element) => element.textContent), /Отчёт не напечатан/);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('F9 prints the report, in UTF-8, through the browser\'s print dialog in a monospace layout', async () => {
  const recordPrint = () => {
    window.printed = [];
    window.print = () => window.printed.push(document.getElementById('print-sheet').textContent);
  };
  const page = await openPage(suite.browser, suite.site, {before: (p) => p.evaluateOnNewDocument(recordPrint)});
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'F9');
  assert.deepEqual(await page.evaluate(() => window.printed), [], 'nothing printed before the answer');
  await press(page, 'Enter');
  const printed = await page.evaluate(() => window.printed);
  assert.equal(printed.length, 1, 'one print job');
  await waitForScreen(page, 'F10-печать в файл');
  // The same report to the file, on a fresh run: the same text, but CR LF in code page 866.
  const filed = await openPage(suite.browser, suite.site);
  await press(filed, 'Enter');
  await typeText(filed, 'Иван');
  await press(filed, 'Enter', 'ArrowUp', 'ArrowRight', 'F10');
  const bytes = await filed.evaluate(() => window.gorPage.report());
  assert.equal(printed[0], bytes.map((byte) => (byte === 13 || byte === 10 ? String.fromCharCode(byte) : CP866[byte]))
    .join('').replace(/\r\n/g, '\n'));
  // On paper only the report, in a monospace font.
  await page.emulateMediaType('print');
  const layout = await page.evaluate(() => ({
    sheet: getComputedStyle(document.getElementById('print-sheet')).display,
    font: getComputedStyle(document.getElementById('print-sheet')).fontFamily,
    screen: getComputedStyle(document.getElementById('main')).display,
  }));
  assert.deepEqual(layout, {sheet: 'block', font: '"DejaVu Sans Mono", monospace', screen: 'none'});
  await press(page, 'Escape');
  assert.ok(await page.$eval('#print-note', (element) => element.hidden), 'no failed print to tell of');
  assert.deepEqual([...page.problems, ...filed.problems], []);
  await page.close();
  await filed.close();
});

test('a phone: the whole screen and the on-screen keys in its width, taps on the keys', async () => {
  const page = await openPage(suite.browser, suite.site, {viewport: {width: 360, height: 740, isMobile: true, hasTouch: true,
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
  assert.equal(rowOf(CP866, (await snapshot(page)).cells, 3).slice(9, 11), '/ ');
  await tapKey('Enter');
  await tapKey('ArrowUp');
  await tapKey('ArrowRight');
  await tapKey('F10');
  assert.ok((await page.evaluate(() => window.gorPage.report().length)) > 0, 'F10 wrote gor.rep');
  await tapKey('Escape');
  assert.equal((await snapshot(page)).running, false);
  // At the end a tap on the screen starts the program again.
  await page.touchscreen.tap(centre.x, centre.y);
  await waitForScreen(page, 'Нажмите любую клавишу');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// The 640x400 pixels that the cells make in the page's font and the CGA
// colours (the palette of the page's tables, made from the C++ one).
function expectedPixels(cells, font, palette) {
  const pixels = new Uint8Array(640 * 400 * 4);
  for (let cell = 0; cell < 2000; ++cell) {
    const [character, attribute] = [cells[cell * 2], cells[cell * 2 + 1]];
    for (let line = 0; line < 16; ++line) {
      for (let x = 0; x < 8; ++x) {
        const lit = font[character * 16 + line] & (0x80 >> x);
        const colour = palette[lit ? attribute & 15 : (attribute >> 4) & 7];
        const at = (((Math.floor(cell / 80) * 16 + line) * 640) + (cell % 80) * 8 + x) * 4;
        pixels.set([...colour, 255], at);
      }
    }
  }
  return pixels;
}

async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

test('the screen is drawn cell by cell in the CGA colours with the page\'s font, the cursor as its shape says', async () => {
  const font = readFileSync(path.join(suite.folder, 'cp866-vga16.bin'));
  const page = await openPage(suite.browser, suite.site);
  const compare = async (where) => {
    const {cells} = await snapshot(page);
    const actual = await canvasPixels(page);
    const expected = expectedPixels(cells, font, TABLES.palette);
    for (let i = 0; i < expected.length; i += 4) {
      if (actual[i] === expected[i] && actual[i + 1] === expected[i + 1] && actual[i + 2] === expected[i + 2]) continue;
      const pixel = i / 4;
      assert.fail(`${where}: pixel ${pixel % 640},${Math.floor(pixel / 640)} is ${actual.slice(i, i + 3)}, ` +
                  `not ${expected.slice(i, i + 3)}`);
    }
  };
  const cursorBox = () => page.evaluate(() => {
    const cursor = document.getElementById('cursor');
    const screen = document.getElementById('screen').getBoundingClientRect();
    const box = cursor.getBoundingClientRect();
    return {hidden: cursor.hidden, animation: getComputedStyle(cursor).animationName,
            left: (box.left - screen.left) / screen.width * 640, top: (box.top - screen.top) / screen.height * 400,
            height: box.height / screen.height * 400};
  });
  await compare('the title screen');
  assert.equal((await cursorBox()).hidden, true, 'shape 9,0 hides the cursor');
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await compare('the form with a name');
  // Shape 5,7 of the CGA's eight lines: lines 10 to 15 of the VGA's sixteen, after "Иван".
  const cursor = await cursorBox();
  assert.deepEqual({...cursor, left: Math.round(cursor.left), top: Math.round(cursor.top), height: Math.round(cursor.height)},
                   {hidden: false, animation: 'blink', left: 13 * 8, top: 3 * 16 + 10, height: 6});
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
  await compare('a planet\'s text');
  assert.equal((await cursorBox()).hidden, true, 'no cursor outside the name fields');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// The accessibility tree as the DevTools protocol gives it: the text of the
// node of a DOM element and what it holds.
async function accessible(page, selector) {
  const {root} = await page.cdp.send('DOM.getDocument', {depth: 0});
  const {nodeId} = await page.cdp.send('DOM.querySelector', {nodeId: root.nodeId, selector});
  const {nodes} = await page.cdp.send('Accessibility.getPartialAXTree', {nodeId, fetchRelatives: false});
  const node = nodes.find((candidate) => !candidate.ignored) || nodes[0];
  const {nodes: all} = await page.cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(all.map((candidate) => [candidate.nodeId, candidate]));
  const texts = [];
  const walk = (id) => {
    const current = byId.get(id);
    if (!current) return;
    if (current.role?.value === 'StaticText') texts.push(current.name?.value || '');
    for (const child of current.childIds || []) walk(child);
  };
  walk(node.nodeId);
  const property = (name) => node.properties?.find((candidate) => candidate.name === name)?.value?.value;
  return {role: node.role?.value, name: node.name?.value || '', description: node.description?.value || '',
          live: property('live'), focused: property('focused') === true, text: texts.join('\n')};
}

test('what a screen reader is told after each key: the focused element, the status line, the screen\'s text', async () => {
  const page = await openPage(suite.browser, suite.site);
  await page.cdp.send('Accessibility.enable');
  const status = await accessible(page, '#status-live');
  assert.equal(status.live, 'polite');
  assert.match(status.text, /Нажмите любую клавишу/);
  // After each key: what the live region announced last (the focus moved
  // there), what the focused screen says of the element now, the status line.
  // What a voice is given writes the system's Latin p between Cyrillic letters as "р".
  const hint = '<Enter>, Стрелки - выбор; <Esc> - выход';
  const viewing = 'Стрелки-просмотр текста, F9-печать на принтер, F10-печать в файл';
  const steps = [
    [() => press(page, 'Enter'), 'Имя: пусто', 'Имя: пусто', hint],
    [() => typeText(page, 'Иван'), 'Имя: пусто', 'Имя: Иван', hint],
    [() => press(page, 'Enter'), 'Отчество: пусто', 'Отчество: пусто', hint],
    [() => press(page, 'ArrowUp'), 'Имя: Иван', 'Имя: Иван', hint],
    [() => press(page, 'ArrowRight'), 'Планета имени: Уран. У Р А Н', 'Планета имени: Уран. У Р А Н', viewing],
    [() => press(page, 'ArrowDown'), 'Планета имени: Уран. У Р А Н', 'Планета имени: Уран. ', viewing],
    [() => press(page, 'ArrowRight'), 'Главная планета: Уран. У Р А Н', 'Главная планета: Уран. У Р А Н', viewing],
    [() => press(page, 'ArrowLeft'), 'Планета имени: Уран. У Р А Н', 'Планета имени: Уран. У Р А Н', viewing],
    [() => press(page, 'ArrowLeft'), 'Имя: Иван', 'Имя: Иван', hint],
  ];
  for (const [step, announced, described, statusText] of steps) {
    await step();
    const focus = await accessible(page, '#focus-live');
    assert.equal(focus.live, 'polite');
    assert.ok(focus.text.startsWith(announced), `the focus is announced as "${announced}", not "${focus.text}"`);
    assert.equal((await accessible(page, '#status-live')).text, statusText);
    const screen = await accessible(page, '#input');
    assert.ok(screen.focused, 'the screen keeps the focus');
    assert.match(screen.name, /Экран программы gor/);
    assert.ok(screen.description.startsWith(described), `the focused screen says "${described}", not "${screen.description}"`);
  }
  const text = await accessible(page, '#screen-text');
  assert.match(text.text, /Х а p а к т е p и с т и к а|Хаpактеpистика планеты/);
  assert.match(text.text, /Иван/);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('everything comes from the page\'s own origin under its policy; no cookies, no web storage; offline once visited', async () => {
  const page = await suite.browser.newPage();
  const requested = [];
  const violations = [];
  page.on('request', (request) => requested.push(request.url()));
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (event) => window.violations.push(event.violatedDirective));
  });
  await page.goto(suite.site.url, {waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  page.cdp = await page.createCDPSession();
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'Escape');
  violations.push(...await page.evaluate(() => window.violations));
  assert.deepEqual(violations, []);
  for (const url of requested) assert.ok(url.startsWith(suite.site.url), url);
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
  assert.match(policy, /default-src 'none'/);
  assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'(;|$)/);
  assert.deepEqual(await page.cookies(), []);
  assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length, document.cookie]), [0, 0, '']);
  // Installable: the manifest reads without errors, nothing stands in the way.
  const manifest = await page.cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  assert.deepEqual((await page.cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  // The service worker keeps the page: it starts without the network.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload({waitUntil: 'load'});
  await page.setOfflineMode(true);
  await page.reload({waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  await page.setOfflineMode(false);
  await page.close();
});

test('pasted text and a phone keyboard\'s text arrive as typed keys', async () => {
  const page = await openPage(suite.browser, suite.site);
  await press(page, 'Enter');
  // A paste, as the clipboard gives it: a line end is Enter.
  await page.$eval('#input', (input) => {
    const data = new DataTransfer();
    data.setData('text/plain', 'Иван\r\nПетpович');
    input.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
  });
  await settle(page);
  // Text from an input method (a phone's keyboard), without key events.
  await press(page, 'Enter');
  await page.cdp.send('Input.insertText', {text: 'Сидоpов'});
  await settle(page);
  const {cells} = await snapshot(page);
  assert.equal(rowOf(CP866, cells, 3).slice(9, 13), 'Иван');
  assert.equal(rowOf(CP866, cells, 5).slice(9, 17), 'Петpович');
  assert.equal(rowOf(CP866, cells, 7).slice(9, 16), 'Сидоpов');
  // The input method's text stays its context only until the field is left.
  await press(page, 'Enter');
  assert.equal(await page.$eval('#input', (input) => input.value), '', 'nothing stays in the input element');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the screen scales by whole numbers of device pixels where the window allows', async () => {
  for (const [viewport, width, whole] of [[{width: 1400, height: 1000}, 1280, true],
                                          [{width: 2000, height: 1400}, 1920, true],
                                          [{width: 700, height: 900}, 640, true],
                                          [{width: 500, height: 900}, 500, false],
                                          [{width: 360, height: 740, deviceScaleFactor: 2}, 320, true],
                                          [{width: 360, height: 740, deviceScaleFactor: 3}, 360, false]]) {
    const page = await openPage(suite.browser, suite.site, {viewport});
    const box = await page.$eval('#screen-box', (element) => ({width: element.getBoundingClientRect().width,
                                                                height: element.getBoundingClientRect().height,
                                                                whole: element.classList.contains('whole')}));
    assert.deepEqual(box, {width, height: Math.floor(width * 400 / 640), whole}, `in ${viewport.width}x${viewport.height}: ${JSON.stringify(box)}`);
    await page.close();
  }
});

test('a server that sends gor.wasm as another type still gets the program running', async () => {
  // A context of its own: no service worker from the other tests serves it.
  const context = await suite.browser.createBrowserContext();
  const page = await openPage(suite.browser, suite.site, {context, before: (p) => p.setRequestInterception(true).then(() => {
    p.on('request', async (request) => {
      if (!request.url().endsWith('/gor.wasm')) return request.continue();
      await request.respond({status: 200, contentType: 'application/octet-stream',
                             body: readFileSync(path.join(suite.folder, 'gor.wasm'))});
    });
  })});
  await press(page, 'Enter');
  await waitForScreen(page, 'Хаpактеpистика планеты');
  await context.close();
});
