// What a screen reader is given: the element the program's focus stands on
// with its contents, the date fields included; what is typed into a field,
// confirmed as it changes; Russian a voice can read (the system's Latin p
// as "р", a name's "/" as "ё").
import test from 'node:test';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import {startSuite, openPage, press, typeText, snapshot} from './support.mjs';

const suite = await startSuite(test);

const liveText = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);

// Each step, then what the focus region and the typed region hold.
const DATE_STEPS = [
  [['key', 'Enter', 'Enter', 'Enter'], 'День рождения: пусто', null],
  [['text', '3'], 'День рождения: пусто', '3'],
  [['key', 'Enter'], 'Месяц рождения: пусто', null],
  [['text', '11'], 'Месяц рождения: пусто', '11'],
  [['key', 'Enter'], 'Год рождения: пусто', null],
  [['text', '2001'], 'Год рождения: пусто', '2001'],
  // The year question, then its confirmation: the focus moves to the hour.
  [['key', 'Enter', 'Enter'], 'Год рождения: пусто', null],
  [['text', 'д'], 'Час рождения: пусто', null],
  [['text', '7'], 'Час рождения: пусто', '7'],
  [['key', 'ArrowLeft'], 'Год рождения: 2001', null],
];

test('the day, month, year and hour fields are announced with their contents as the focus reaches them', async () => {
  const page = await openPage(suite.browser, suite.site);
  await press(page, 'Enter');
  for (const [[verb, ...rest], focus, typed] of DATE_STEPS) {
    if (verb === 'key') await press(page, ...rest);
    else await typeText(page, rest[0]);
    assert.equal(await liveText(page, 'focus-live'), focus, `after ${verb} ${rest.join(' ')}`);
    if (typed !== null) assert.equal(await liveText(page, 'typed-live'), typed, `typed: ${rest.join(' ')}`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('what is typed into a name is confirmed as it changes, in Russian a voice reads', async () => {
  const page = await openPage(suite.browser, suite.site);
  await press(page, 'Enter');
  assert.equal(await liveText(page, 'focus-live'), 'Имя: пусто');
  // The form's own way to type "ё" and "р": "/" and the Latin p.
  for (const [typed, confirmed] of [['Ф', 'Ф'], ['/', 'Фё'], ['доp', 'Фёдор']]) {
    await typeText(page, typed);
    assert.equal(await liveText(page, 'typed-live'), confirmed);
  }
  await press(page, 'Backspace');
  assert.equal(await liveText(page, 'typed-live'), 'Фёдо');
  await press(page, 'Enter');
  assert.equal(await liveText(page, 'focus-live'), 'Отчество: пусто');
  await press(page, 'ArrowUp');
  assert.equal(await liveText(page, 'focus-live'), 'Имя: Фёдо');
  // The status line too: the hint's Latin p read as "р".
  assert.equal(await liveText(page, 'status-live'), '<Enter>, Стрелки - выбор; <Esc> - выход');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// A catalogue text's paragraphs as its source writes them: blank lines
// between paragraphs, one space between words.
function sourceParagraphs(name) {
  const source = readFileSync(path.join(import.meta.dirname, '..', '..', 'numerology', 'texts', name), 'utf-8');
  return source.split('\n').filter((line) => !line.startsWith('#')).join('\n').split(/\n\s*\n/)
    .map((paragraph) => paragraph.trim().replace(/\s+/g, ' ')).filter(Boolean);
}

const reading = (page) => page.evaluate(() => {
  const panel = document.getElementById('reading-text');
  const paragraphs = [...panel.querySelectorAll('p')];
  const style = getComputedStyle(paragraphs[0]);
  return {
    hidden: document.getElementById('reading').hidden,
    heading: panel.querySelector('h2').textContent,
    paragraphs: paragraphs.map((p) => p.textContent),
    shown: paragraphs.map((p, index) => (p.classList.contains('shown') ? index : -1)).filter((index) => index >= 0),
    fontSize: parseFloat(style.fontSize),
    selectable: style.userSelect !== 'none',
    scrolled: panel.scrollTop,
  };
});

test('the reading panel holds the viewed planet\'s text as the catalogue writes it, and follows the viewer and the focus', async () => {
  const page = await openPage(suite.browser, suite.site);
  assert.equal(await page.$eval('#reading', (panel) => panel.hidden), true, 'nothing to read at the title');
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter');
  await typeText(page, 'Петpович');
  await press(page, 'Enter', 'ArrowUp', 'ArrowUp', 'ArrowRight');
  let panel = await reading(page);
  assert.equal(panel.hidden, false);
  // Reflowed, words broken at a line's end joined, "р" for the Latin p: the source's very text.
  assert.deepEqual(panel.paragraphs, sourceParagraphs('uranus.txt'));
  assert.ok(panel.fontSize >= 16, `${panel.fontSize} px`);
  assert.ok(panel.selectable);
  assert.equal(panel.shown[0], 0, 'the window shows the first paragraph');
  assert.ok(!panel.shown.includes(panel.paragraphs.length - 1), 'and not yet the last');
  // The viewer scrolled to the end: the last paragraphs are the ones shown, scrolled to.
  await press(page, 'PageDown', 'PageDown', 'PageDown');
  panel = await reading(page);
  assert.ok(panel.shown.includes(panel.paragraphs.length - 1), `shown: ${panel.shown}`);
  assert.ok(panel.scrolled > 0, 'the panel scrolled with the viewer');
  // The focus to the patronymic's box (Saturn's): its planet's text.
  const uranus = panel.heading;
  await press(page, 'ArrowLeft', 'ArrowDown', 'ArrowRight');
  panel = await reading(page);
  assert.notEqual(panel.heading, uranus, 'another planet');
  assert.deepEqual(panel.paragraphs, sourceParagraphs('saturn.txt'));
  assert.equal(panel.shown[0], 0);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('on a phone the text can take the screen\'s place, and still follows the keys', async () => {
  const page = await openPage(suite.browser, suite.site, {viewport: {width: 360, height: 740, deviceScaleFactor: 2,
                                                                      isMobile: true, hasTouch: true}});
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
  const tap = async (selector) => {
    const box = await (await page.$(selector)).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await new Promise((resolve) => setTimeout(resolve, 100));
  };
  await tap('#reading-mode');
  const state = () => page.evaluate(() => {
    const text = document.getElementById('reading-text');
    const shown = text.querySelector('p.shown').getBoundingClientRect();
    const panel = text.getBoundingClientRect();
    return {screen: getComputedStyle(document.getElementById('screen')).visibility,
            shownInPanel: shown.top >= panel.top - 1 && shown.top < panel.bottom,
            panelInWindow: panel.bottom <= innerHeight + 1 && panel.height >= 200,
            shownIndex: [...text.querySelectorAll('p')].findIndex((p) => p.classList.contains('shown'))};
  });
  let now = await state();
  assert.equal(now.screen, 'hidden', 'the screen gives its place');
  assert.ok(now.panelInWindow, 'the text fills the window below the keys');
  assert.ok(now.shownInPanel, 'what the viewer shows is in view');
  assert.equal(now.shownIndex, 0);
  // The on-screen PgDn scrolls the viewer, and the text with it.
  await tap('#keys button[data-key="PageDown"]');
  await tap('#keys button[data-key="PageDown"]');
  now = await state();
  assert.ok(now.shownIndex > 0 && now.shownInPanel, JSON.stringify(now));
  await tap('#reading-mode');
  assert.equal(await page.$eval('#screen', (screen) => getComputedStyle(screen).visibility), 'visible');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the reading panel\'s text can be selected and copied with the browser\'s keys', async () => {
  const context = await suite.browser.createBrowserContext();
  const page = await openPage(suite.browser, suite.site, {context});
  await context.overridePermissions(suite.site.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await press(page, 'Enter');
  await typeText(page, 'Иван');
  await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
  const first = await page.$eval('#reading-text p', (p) => p.textContent);
  // A triple click selects the first paragraph; Ctrl+C copies it.
  const box = await (await page.$('#reading-text p')).boundingBox();
  await page.mouse.click(box.x + 20, box.y + 5, {clickCount: 3});
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied.trim(), first);
  assert.equal((await snapshot(page)).running, true);
  await context.close();
});
