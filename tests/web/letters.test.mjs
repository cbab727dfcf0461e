// Names typed as they are spelled, on the page in headless Chromium: the
// table of tests/typed_names.txt typed with a Russian layout's key events
// (the р on the H key, ё on `), and again as input-method text (a phone's
// keyboard, whose Russian layout has no Latin p), the pasted name from the
// clipboard; and the report of a name typed with the Cyrillic р, byte for
// byte that of the same name typed with the Latin p.
//
// Each name goes into the first-name field, Enter, and into the patronymic
// field again: the first field then shows the name with its planet, the
// second the name being typed, and the status line the warning only where
// the table has one. The page keeps Tab for moving between its controls,
// so the table's Tab row is not the program's here.
//
// Run by ctest (tests/web/CMakeLists.txt), which gives GOR_WEB_DIR (the
// built page) and GOR_TYPED_NAMES (the table). Exits with 77, skipped, only
// when Chromium cannot start.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {startSuite, openPage, typeText, press, screenText, settle, waitForScreen} from './support.mjs';

const TYPED_NAMES = process.env.GOR_TYPED_NAMES;
if (!TYPED_NAMES) {
  console.error('letters.test.mjs: run it through ctest (GOR_WEB_DIR, GOR_TYPED_NAMES)');
  process.exit(2);
}

const suite = await startSuite({before, after});

const WARNING = '                 Пеpейдите на pусский шpифт !                     ';

// The table: how, keys, what the field shows, the planet, the status line, what the row guards.
const NAMES = readFileSync(TYPED_NAMES, 'utf-8').split('\n').filter((line) => line && !line.startsWith('#'))
  .map((line) => {
    const [how, keys, shows, planet, status, guards] = line.split(' | ');
    return {pasted: how === 'pasted', keys, shows, planet, warning: status === 'warning', guards};
  });

const padded = (text, width) => text + ' '.repeat(width - [...text].length);
const cells = (row, first, count) => [...row].slice(first, first + count).join('');

// What the screen must show once the name was entered the table's way.
function checkScreen(rows, name, how) {
  const where = `${name.keys} (${how}): ${name.guards}\n${rows.join('\n')}`;
  const field = padded(name.shows, 32);
  const slot = padded(` ${name.planet}`, 11);
  assert.equal(cells(rows[3], 9, 32), field, `the first-name field; ${where}`);
  assert.equal(cells(rows[3], 44, 11), slot, `the name's planet; ${where}`);
  assert.equal(cells(rows[5], 63, 11), slot, `the main planet; ${where}`);
  assert.equal(cells(rows[5], 9, 32), field, `the patronymic field, being typed; ${where}`);
  assert.equal(cells(rows[24], 8, 66) === WARNING, name.warning, `the status line; ${where}`);
}

// The user's ways of entering a name on the page.
const WAYS = {
  // Keys of a Russian layout: keydown events with the key's character.
  keys: (page, text) => typeText(page, text),
  // An input method's committed text, without key events.
  'input method': async (page, text) => {
    await page.cdp.send('Input.insertText', {text});
    await settle(page);
  },
  // The clipboard's text, pasted with Ctrl+V.
  paste: async (page, text) => {
    await page.evaluate((clip) => navigator.clipboard.writeText(clip), text);
    await press(page, 'Control+V');
  },
};

async function enterName(page, name, way) {
  await press(page, 'Enter');
  await waitForScreen(page, 'Хаpактеpистика планеты');
  await WAYS[way](page, name.keys);
  await press(page, 'Enter');
  await WAYS[way](page, name.keys);
  return (await screenText(page)).split('\n');
}

test('each name of the table shows its field, planet and status line', async (t) => {
  const context = await suite.browser.createBrowserContext();
  await context.overridePermissions(suite.site.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  for (const name of NAMES.filter((row) => !row.keys.includes('<Tab>'))) {
    for (const way of name.pasted ? ['paste'] : ['keys', 'input method']) {
      await t.test(`${name.keys} (${way})`, async () => {
        const page = await openPage(suite.browser, suite.site, {context});
        try {
          checkScreen(await enterName(page, name, way), name, way);
          assert.deepEqual(page.problems, []);
        } finally {
          await page.close();
        }
      });
    }
  }
  await context.close();
});

// The page's gor.rep after a session with a first name: its planet box, F10, Esc.
async function reportOf(text) {
  const page = await openPage(suite.browser, suite.site);
  await press(page, 'Enter');
  await typeText(page, text);
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
  await waitForScreen(page, 'Ю П И Т Е Р');
  await press(page, 'F10', 'Escape');
  const bytes = Buffer.from(await page.evaluate(() => window.gorPage.report()));
  await page.close();
  return bytes;
}

test('the report of a name typed with the Cyrillic р is that of the Latin p', async () => {
  const cyrillic = await reportOf('Пет\u0440ов');
  const latin = await reportOf('Петpов');
  assert.ok(latin.includes(Buffer.from([0x8f, 0xa5, 0xe2, 0x70, 0xae, 0xa2])), 'the report names the person');
  assert.ok(cyrillic.equals(latin), `typed with the Cyrillic р: ${cyrillic.length} bytes, with the Latin p: ${latin.length}`);
});
