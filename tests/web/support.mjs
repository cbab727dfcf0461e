// What the page's tests share: a static server for build/web on 127.0.0.1,
// headless Chromium (Debian's) through puppeteer-core, and the keys and mouse
// a user gives, sent as real input events through the DevTools protocol.
import {createServer} from 'node:http';
import {readFile, mkdtemp, rm} from 'node:fs/promises';
import assert from 'node:assert/strict';
import {existsSync, readFileSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.bin': 'application/octet-stream', '.LICENSE': 'text/plain; charset=utf-8',
};

// Serves the folder as a static host would; counts what it was asked for.
export async function serve(folder) {
  const requests = [];
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(folder, name);
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const body = await readFile(file);
    response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                             'Cache-Control': 'no-cache'});
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {url: `http://127.0.0.1:${port}/`, requests, close: () => new Promise((resolve) => server.close(resolve))};
}

export const CHROMIUM = process.env.GOR_CHROMIUM || '/usr/bin/chromium';

// Headless Chromium with a profile of its own; null (with the reason) when
// it cannot start at all on this machine.
export async function launch() {
  const profile = await mkdtemp(path.join(tmpdir(), 'gor-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, args, pipe: true,
                                          ignoreDefaultArgs: ['--headless=new']});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    await rm(profile, {recursive: true, force: true});
  };
  return browser;
}

// A page of gor, loaded and waiting at the title screen; console errors and
// failed requests are gathered in page.problems.
export async function openPage(browser, site, options = {}) {
  const page = await (options.context || browser).newPage();
  page.problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => page.problems.push(`request failed: ${request.url()}`));
  if (options.viewport) await page.setViewport(options.viewport);
  if (options.before) await options.before(page);
  await page.goto(site.url, {waitUntil: 'load'});
  await waitForScreen(page, 'Нажмите любую клавишу');
  page.cdp = await page.createCDPSession();
  return page;
}

export async function screenText(page) {
  return page.evaluate(() => [...document.querySelectorAll('#screen-text > div')].map((row) => row.textContent).join('\n'));
}

export async function waitForScreen(page, text, timeout = 5000) {
  await page.waitForFunction((wanted) => {
    const rows = [...document.querySelectorAll('#screen-text > div')].map((row) => row.textContent);
    return rows.join('\n').includes(wanted) && window.gorPage?.snapshot().waiting;
  }, {timeout, polling: 20}, text);
}

// The program is waiting for input again: everything typed so far is handled.
export async function settle(page) {
  await page.waitForFunction(() => !window.gorPage.snapshot().running || window.gorPage.snapshot().waiting,
                             {timeout: 5000, polling: 10});
}

// The physical keys of a Russian layout (ЙЦУКЕН), by letter.
const RUSSIAN_KEYS = {
  'й': 'KeyQ', 'ц': 'KeyW', 'у': 'KeyE', 'к': 'KeyR', 'е': 'KeyT', 'н': 'KeyY', 'г': 'KeyU', 'ш': 'KeyI',
  'щ': 'KeyO', 'з': 'KeyP', 'х': 'BracketLeft', 'ъ': 'BracketRight', 'ф': 'KeyA', 'ы': 'KeyS', 'в': 'KeyD',
  'а': 'KeyF', 'п': 'KeyG', 'р': 'KeyH', 'о': 'KeyJ', 'л': 'KeyK', 'д': 'KeyL', 'ж': 'Semicolon',
  'э': 'Quote', 'я': 'KeyZ', 'ч': 'KeyX', 'с': 'KeyC', 'м': 'KeyV', 'и': 'KeyB', 'т': 'KeyN', 'ь': 'KeyM',
  'б': 'Comma', 'ю': 'Period', 'ё': 'Backquote',
};

// Types text as a keyboard does: a keydown with the character for each key
// (Cyrillic from the Russian layout's key), then its keyup.
export async function typeText(page, text) {
  for (const character of text) {
    const lower = character.toLowerCase();
    let code;
    if (RUSSIAN_KEYS[lower]) code = RUSSIAN_KEYS[lower];
    else if (/[a-z]/i.test(character)) code = `Key${character.toUpperCase()}`;
    else if (/[0-9]/.test(character)) code = `Digit${character}`;
    else if (character === '/') code = 'Slash';
    else if (character === ' ') code = 'Space';
    const modifiers = character !== lower ? 8 : 0;  // Shift
    await page.cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: character, text: character, code, modifiers});
    await page.cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: character, code, modifiers});
  }
  await settle(page);
}

export async function press(page, ...keys) {
  for (const key of keys) {
    const parts = key.split('+');
    const name = parts.pop();
    for (const modifier of parts) await page.keyboard.down(modifier);
    await page.keyboard.press(name);
    for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
  }
  await settle(page);
}

// Types keys written in the tests' one notation (tests/support/keys.h) as a
// keyboard does: text as typeText, <Name> as the browser's key of that name
// (browserNames: the page's tables), <Ctrl+Name> with Control held, <Ctrl+A>
// as Control with the key A; beforeKey(name), when given, is awaited before
// each named key.
export async function typeKeys(page, keys, browserNames, beforeKey = async () => {}) {
  for (const [, text, name] of keys.matchAll(/([^<]+)|<([^>]*)>/g)) {
    if (text !== undefined) {
      await typeText(page, text);
      continue;
    }
    const ctrl = name.startsWith('Ctrl+');
    const bare = ctrl ? name.slice(5) : name;
    const key = /^[A-Z]$/.test(bare) && ctrl ? `Key${bare}` : browserNames[bare];
    if (!key) throw new Error(`keys "${keys}": the page has no key <${name}>`);
    await beforeKey(name);
    await press(page, ctrl ? `Control+${key}` : key);
  }
}

// The centre of a cell of the screen, in the page's coordinates.
export async function cellCentre(page, column, row) {
  const box = await page.$eval('#input', (element) => {
    const rect = element.getBoundingClientRect();
    return {x: rect.left, y: rect.top, width: rect.width, height: rect.height};
  });
  return {x: box.x + ((column + 0.5) * box.width) / 80, y: box.y + ((row + 0.5) * box.height) / 25};
}

// Gives the mouse to the program as a user does, by a click on the screen
// at (x, y) (the pointer is captured there; the click is no press); nothing
// when it has it already.
export async function giveMouse(page, x, y) {
  if (await page.evaluate(() => document.pointerLockElement !== null)) return;
  await page.mouse.click(x, y);
  await page.waitForFunction(() => document.pointerLockElement !== null, {timeout: 2000, polling: 10});
}

export async function snapshot(page) {
  return page.evaluate(() => window.gorPage.snapshot());
}

// What every test file of the page needs: the built page served, headless
// Chromium, closed at the end. Exits with 77, skipped, only when Chromium
// cannot start here; run through ctest (GOR_WEB_DIR).
export async function startSuite(node) {
  const folder = process.env.GOR_WEB_DIR;
  if (!folder) {
    console.error('run it through ctest, which gives GOR_WEB_DIR (the built page)');
    process.exit(2);
  }
  const suite = {folder: path.resolve(folder), browser: null, site: null};
  try {
    suite.browser = await launch();
  } catch (error) {
    console.log(`SKIP: headless Chromium cannot start here: ${error.message.split('\n')[0]}`);
    process.exit(77);
  }
  node.before(async () => {
    suite.site = await serve(suite.folder);
  });
  node.after(async () => {
    await suite.browser.close();
    await suite.site.close();
  });
  return suite;
}

// The promise, or a failure naming what did not happen within the time.
export function within(milliseconds, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${milliseconds} ms`)), milliseconds);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The page's tables as the build made them from the C++ ones (tables.js).
export function pageTables(folder) {
  return Function(`${readFileSync(path.join(folder, 'tables.js'), 'utf-8')}; return GOR_PC;`)();
}

// The code page 866 table of the built page, for reading its cells.
export function cp866Table(folder) {
  return pageTables(folder).glyphs;
}

// One row of the screen's cells as text.
export function rowOf(table, cells, row) {
  let text = '';
  for (let column = 0; column < 80; ++column) text += table[cells[(row * 80 + column) * 2]];
  return text;
}

// The form's name row with the focus, by its highlight (tables: the page's
// tables); undefined when the focus is on none of the names.
export async function focusedNameRow(page, tables) {
  const {cells} = await snapshot(page);
  const highlighted = (stop) => cells[(stop.row * tables.columns + stop.column) * 2 + 1] === tables.focusAttribute;
  return tables.focusStops.find((stop) => stop.kind === 'text' && highlighted(stop))?.row;
}

// Downloads a file with one of the page's controls, into a folder of its
// own; its bytes.
export async function downloadFile(page, selector, name) {
  const folder = mkdtempSync(path.join(tmpdir(), 'gor-download-'));
  const browserContextId = page.browserContext().id;
  await page.cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder,
                                                      ...(browserContextId ? {browserContextId} : {})});
  await page.click(selector);
  const file = path.join(folder, name);
  for (let tries = 0; tries < 200 && !existsSync(file); ++tries) await new Promise((r) => setTimeout(r, 25));
  assert.ok(existsSync(file), `the download of ${name} arrived`);
  await new Promise((r) => setTimeout(r, 100));
  const bytes = readFileSync(file);
  rmSync(folder, {recursive: true, force: true});
  return bytes;
}
