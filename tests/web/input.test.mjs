// Text as people type it into the page: a phone's keyboard with its
// compositions, corrections and pasted words; Tab pressed by reflex between
// letters; keys after the program has ended.
import test from 'node:test';
import assert from 'node:assert/strict';
import {startSuite, openPage, press, typeText, settle, snapshot, within, cp866Table, pageTables, rowOf,
        focusedNameRow} from './support.mjs';

const suite = await startSuite(test);
const CP866 = cp866Table(suite.folder);
const TABLES = pageTables(suite.folder);

const firstName = async (page) => rowOf(CP866, (await snapshot(page)).cells, 3).slice(9, 41).trimEnd();

// An input method's steps, through the DevTools protocol as Chromium's own
// input methods deliver them: a composition's text as it stands, its
// commit, text inserted without one, a correction replacing what the input
// element holds.
const compose = (page, text) =>
  page.cdp.send('Input.imeSetComposition', {text, selectionStart: text.length, selectionEnd: text.length});
const commit = (page, text) => page.cdp.send('Input.insertText', {text});
// An autocorrect: the input method replaces a range of the input element's
// text, as Chromium does for insertReplacementText.
const replace = (page, from, to, text) => page.$eval('#input', (input, from, to, text) => {
  const before = new InputEvent('beforeinput', {inputType: 'insertReplacementText', data: text, bubbles: true,
                                                cancelable: true});
  if (!input.dispatchEvent(before)) return;
  input.setRangeText(text, from, to, 'end');
  input.dispatchEvent(new InputEvent('input', {inputType: 'insertReplacementText', data: text, bubbles: true}));
}, from, to, text);

// Each row: the steps, and what the first-name field must hold after them.
const COMPOSITIONS = [
  // A phone keyboard with suggestions: the word grows in one composition, then is committed.
  {name: 'a word composed letter by letter, then committed', field: 'Петя',
   steps: [['compose', 'П'], ['compose', 'Пе'], ['compose', 'Пет'], ['compose', 'Петя'], ['commit', 'Петя']]},
  // Backspace inside a composition shortens it; only the commit counts.
  {name: 'letters deleted inside a composition', field: 'Пес',
   steps: [['compose', 'П'], ['compose', 'Пе'], ['compose', 'Пет'], ['compose', 'Пе'], ['compose', 'Пес'],
           ['commit', 'Пес']]},
  // Two words, each composed and committed: the second does not bring back the first.
  {name: 'two composed words', field: 'АннаМая',
   steps: [['compose', 'Ан'], ['compose', 'Анна'], ['commit', 'Анна'], ['compose', 'Ма'],
           ['compose', 'Мая'], ['commit', 'Мая']]},
  // Autocorrect replaces a committed word: the program gets the correction.
  {name: 'a committed word corrected by the input method', field: 'Петя',
   steps: [['compose', 'Птея'], ['commit', 'Птея'], ['replace', 0, 4, 'Петя']]},
  // The input method's own delete after a committed word: one Backspace.
  {name: 'a committed word, then the input method\'s delete', field: 'Ива',
   steps: [['compose', 'Иван'], ['commit', 'Иван'], ['delete']]},
  // A word chosen from the keyboard's strip or its clipboard, no composition.
  {name: 'a whole word inserted at once', field: 'Иван', steps: [['commit', 'Иван']]},
  // Keys of a hardware keyboard between input-method text.
  {name: 'typed keys after a composed word', field: 'Иванов',
   steps: [['compose', 'Иван'], ['commit', 'Иван'], ['keys', 'ов']]},
];

for (const {name, field, steps} of COMPOSITIONS) {
  test(`input method: ${name} reaches the program once`, async () => {
    const page = await openPage(suite.browser, suite.site);
    await press(page, 'Enter');
    for (const [verb, ...rest] of steps) {
      if (verb === 'compose') await compose(page, rest[0]);
      else if (verb === 'commit') await commit(page, rest[0]);
      else if (verb === 'replace') await replace(page, ...rest);
      else if (verb === 'keys') await typeText(page, rest[0]);
      else if (verb === 'delete') await page.evaluate(() => document.execCommand('delete'));
      await settle(page);
    }
    assert.equal(await firstName(page), field, steps.map((step) => step.join(' ')).join(', '));
    assert.deepEqual(page.problems, []);
    await page.close();
  });
}

const TAB_SEQUENCES = [
  // Tab by reflex between two halves of a name.
  {keys: ['text Ив', 'key Tab', 'text ан', 'key Enter'], field: 'Иван'},
  // Twice: the focus is out of the screen's neighbourhood altogether.
  {keys: ['key Tab', 'key Tab', 'text Иван', 'key Enter'], field: 'Иван'},
  // Back to the page's buttons above the screen.
  {keys: ['key Shift+Tab', 'text Иван', 'key Enter'], field: 'Иван'},
  // Tab then Enter, as to leave a field the web's way.
  {keys: ['text Иван', 'key Tab', 'key Enter'], field: 'Иван'},
];

for (const {keys, field} of TAB_SEQUENCES) {
  test(`Tab by reflex: ${keys.join(', ')} neither ends the program nor loses a letter`, async () => {
    const page = await openPage(suite.browser, suite.site);
    await press(page, 'Enter');
    for (const step of keys) {
      const [verb, argument] = step.split(' ');
      if (verb === 'text') await typeText(page, argument);
      else await press(page, argument);
    }
    await settle(page);
    assert.equal((await snapshot(page)).running, true, 'the program runs on');
    assert.equal(await firstName(page), field);
    assert.equal(await focusedNameRow(page, TABLES), 5, 'Enter reached the form: the focus is on the patronymic');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
}

// The page's controls give the keys back to the screen: a letter typed
// after each one reaches the name field.
const CONTROLS = [
  {name: 'Скачать gor.rep', use: (page) => page.click('#download')},
  {name: 'Скачать gor.txt', use: (page) => page.click('#download-text')},
  {name: 'Показать gor.rep, closed by its button', use: async (page) => {
    await page.click('#show-report');
    await page.click('#close-report');
  }},
  {name: 'Показать gor.rep, closed by Esc', use: async (page) => {
    await page.click('#show-report');
    await page.keyboard.press('Escape');
  }},
];

for (const {name, use} of CONTROLS) {
  test(`after "${name}" the keys reach the program again`, async () => {
    const page = await openPage(suite.browser, suite.site);
    await page.cdp.send('Browser.setDownloadBehavior', {behavior: 'deny'});
    await press(page, 'Enter');
    await typeText(page, 'Ив');
    await use(page);
    await typeText(page, 'ан');
    assert.equal(await firstName(page), 'Иван');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'input');
    assert.equal((await snapshot(page)).running, true);
    await page.close();
  });
}

// A paste of 100,000 characters: the tab keeps answering (no task of the
// page's runs long), and every character reaches the program in order.
test('a long paste reaches the program whole and in order, the page answering meanwhile', async () => {
  const page = await openPage(suite.browser, suite.site);
  await press(page, 'Enter');
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((entry) => entry.duration)))
      .observe({type: 'longtask'});
  });
  // The first name fills its 32 cells; the last cell shows the last letter
  // typed into it; a line end is Enter, and the patronymic follows.
  const text = 'а'.repeat(99980) + 'б\r\nПетpович';
  await page.$eval('#input', (input, text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    input.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
  }, text);
  await within(1000, page.evaluate(() => true), 'the page during the paste');
  await within(60000, settle(page), 'the paste handled');
  await new Promise((resolve) => setTimeout(resolve, 100));
  const longest = Math.max(0, ...await page.evaluate(() => window.longTasks));
  assert.ok(longest < 200, `the longest task during the paste: ${longest.toFixed(0)} ms`);
  const {cells, keysQueued} = await snapshot(page);
  assert.equal(keysQueued, 0);
  assert.equal(rowOf(CP866, cells, 3).slice(9, 41), 'а'.repeat(31) + 'б');
  assert.equal(rowOf(CP866, cells, 5).slice(9, 17), 'Петpович');
  assert.deepEqual(page.problems, []);
  await page.close();
});
