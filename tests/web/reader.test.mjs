// What a screen reader is given: the element the program's focus stands on
// with its contents, the date fields included; what is typed into a field,
// confirmed as it changes; Russian a voice can read (the system's Latin p
// as "р", a name's "/" as "ё").
import test from 'node:test';
import assert from 'node:assert/strict';
import {startSuite, openPage, press, typeText} from './support.mjs';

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
