// Every screen where gor waits, given the mouse as people give it: the
// pointer moved over the screen, clicks, the wheel. The page must keep
// answering, be idle again once the events are handled, and the next Enter
// must reach the program.
import test from 'node:test';
import assert from 'node:assert/strict';
import {startSuite, openPage, press, typeText, settle, snapshot, cellCentre, waitForScreen, within,
        cp866Table, pageTables, rowOf, focusedNameRow} from './support.mjs';

const suite = await startSuite(test);
const CP866 = cp866Table(suite.folder);
const TABLES = pageTables(suite.folder);

// The print dialog stands in for the browser's: each job is recorded.
function recordPrint() {
  window.printed = [];
  window.print = () => window.printed.push(document.getElementById('print-sheet').textContent);
}

const statusOf = async (page) => rowOf(CP866, (await snapshot(page)).cells, 24);

// Each waiting screen: how to get there, what Enter does there.
const SCREENS = [
  {
    name: 'the title screen (the console\'s own key read)',
    reach: async () => {},
    afterEnter: (page) => waitForScreen(page, 'Хаpактеpистика планеты'),
  },
  {
    name: 'the printer\'s question (the console\'s own key read)',
    reach: async (page) => {
      await press(page, 'Enter');
      await typeText(page, 'Иван');
      await press(page, 'Enter', 'ArrowUp', 'ArrowRight', 'F9');
      await waitForScreen(page, 'Пpовеpьте готовность пpинтеpа');
    },
    afterEnter: async (page) => assert.equal((await page.evaluate(() => window.printed)).length, 1, 'Enter answered: one job'),
  },
  {
    name: 'the year question (the year field edited again)',
    reach: async (page) => {
      await press(page, 'Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter');
      await typeText(page, '2001');
      await press(page, 'Enter');
      await waitForScreen(page, 'Вы еще не pодились');
    },
    afterEnter: async (page) => assert.match(await statusOf(page), /Но если Вы так настаиваете|Вы еще не pодились/),
  },
  {
    name: 'a name field',
    reach: (page) => press(page, 'Enter'),
    afterEnter: async () => {},
  },
  {
    name: 'the viewer of a planet\'s text',
    reach: async (page) => {
      await press(page, 'Enter');
      await typeText(page, 'Иван');
      await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
      await waitForScreen(page, 'F10-печать в файл');
    },
    afterEnter: async () => {},
  },
];

// The pointer over the screen, as a hand moves it: into the screen, across
// cells, a click, the wheel both ways, out again.
async function mouseOverScreen(page) {
  const start = await cellCentre(page, 30, 12);
  await page.mouse.move(start.x, start.y);
  // The first click gives the mouse to the program; from then on it is the program's.
  await page.mouse.click(start.x, start.y);
  for (let step = 1; step <= 12; ++step) {
    const at = await cellCentre(page, 30 + step, 12 + (step % 3));
    await page.mouse.move(at.x, at.y, {steps: 2});
  }
  await page.mouse.click(start.x, start.y);
  await page.mouse.wheel({deltaY: 100});
  await page.mouse.wheel({deltaY: -100});
  await page.mouse.move(start.x, start.y);
}

// What the page's main thread did over a while, from the DevTools
// protocol's metrics: task time in milliseconds, style recalculations.
async function mainThreadOver(page, milliseconds) {
  await page.cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await page.cdp.send('Performance.getMetrics')).metrics
    .map((entry) => [entry.name, entry.value]));
  const before = await metrics();
  await new Promise((resolve) => setTimeout(resolve, milliseconds));
  const after = await metrics();
  return {tasks: (after.TaskDuration - before.TaskDuration) * 1000,
          styles: after.RecalcStyleCount - before.RecalcStyleCount};
}

const taskMilliseconds = async (page, milliseconds) => (await mainThreadOver(page, milliseconds)).tasks;

for (const screen of SCREENS) {
  test(`at ${screen.name}: mouse motion, clicks and the wheel; the page answers, idles, and Enter reaches the program`,
       async () => {
    const page = await openPage(suite.browser, suite.site, {before: (p) => p.evaluateOnNewDocument(recordPrint)});
    try {
      await screen.reach(page);
      await within(5000, mouseOverScreen(page), 'the mouse events');
      await within(1000, page.evaluate(() => true), 'the page after the mouse');
      await within(2000, settle(page), 'the program waiting again');
      const busy = await within(3000, taskMilliseconds(page, 500), 'the idle measure');
      assert.ok(busy < 50, `idle after the mouse: ${busy.toFixed(1)} ms of tasks in 500 ms`);
      await within(2000, press(page, 'Enter'), 'Enter');
      assert.equal((await snapshot(page)).keysQueued, 0, 'the program has read Enter');
      await screen.afterEnter(page);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
}

// Waiting costs the page nothing, with the cursor blinking or not: no style
// recalculated frame after frame, next to no task time.
const IDLE_STATES = [
  {name: 'the title screen', reach: async () => {}, cursor: false},
  {name: 'a name field, its cursor blinking', reach: (page) => press(page, 'Enter'), cursor: true},
  {name: 'a date field', reach: (page) => press(page, 'Enter', 'Enter', 'Enter', 'Enter'), cursor: false},
  {name: 'the viewer', reach: async (page) => {
    await press(page, 'Enter');
    await typeText(page, 'Иван');
    await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
  }, cursor: false},
];

for (const {name, reach, cursor} of IDLE_STATES) {
  test(`idle at ${name}: no style recalculated frame after frame, little main-thread time`, async () => {
    const page = await openPage(suite.browser, suite.site);
    await reach(page);
    await settle(page);
    const blinking = await page.evaluate(() => !document.getElementById('cursor').hidden &&
      document.getElementById('cursor').getAnimations().some((animation) => animation.playState === 'running'));
    assert.equal(blinking, cursor, cursor ? 'the cursor blinks' : 'no cursor to blink');
    await new Promise((resolve) => setTimeout(resolve, 300));
    const {tasks, styles} = await mainThreadOver(page, 2000);
    assert.ok(styles <= 1, `${styles} style recalculations in 2 s`);
    assert.ok(tasks < 20, `${tasks.toFixed(1)} ms of main-thread tasks in 2 s`);
    await page.close();
  });
}

test('the pointer only points until a click on the screen gives the mouse to the program, as the page says', async () => {
  const page = await openPage(suite.browser, suite.site);
  await press(page, 'Enter');
  const note = () => page.$eval('#mouse-note', (element) => element.textContent);
  assert.match(await note(), /Щёлкните по экрану/);
  // Across the screen to the page's buttons, as a hand goes to them: no focus moves.
  for (const [column, row] of [[20, 3], [20, 8], [20, 14], [60, 20], [20, 3]]) {
    const at = await cellCentre(page, column, row);
    await page.mouse.move(at.x, at.y, {steps: 3});
  }
  await settle(page);
  assert.equal(await focusedNameRow(page, TABLES), 3, 'the focus stays on the first name');
  // The click that gives the mouse is no Enter.
  const start = await cellCentre(page, 20, 3);
  await page.mouse.click(start.x, start.y);
  await page.waitForFunction(() => /Мышь у программы/.test(document.getElementById('mouse-note').textContent) &&
                             document.pointerLockElement?.id === 'input', {timeout: 2000});
  await settle(page);
  assert.equal(await focusedNameRow(page, TABLES), 3, 'the capturing click pressed nothing');
  // Now three rows down are the driver's 48 mickeys: one Down.
  const below = await cellCentre(page, 20, 6);
  await page.mouse.move(below.x, below.y, {steps: 3});
  await settle(page);
  assert.equal(await focusedNameRow(page, TABLES), 5, 'the mouse moved the focus to the patronymic');
  await page.mouse.click(below.x, below.y);
  await settle(page);
  assert.equal(await focusedNameRow(page, TABLES), 7, 'the left button is Enter');
  // Esc gives the pointer back, and is no Esc of the program's.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.pointerLockElement === null &&
                             /Щёлкните по экрану/.test(document.getElementById('mouse-note').textContent),
                             {timeout: 2000});
  // Given back, the mouse is no longer the program's: neither its motion nor its wheel.
  await page.mouse.wheel({deltaY: 100});
  for (const [column, row] of [[20, 12], [20, 3]]) {
    const at = await cellCentre(page, column, row);
    await page.mouse.move(at.x, at.y, {steps: 3});
  }
  await settle(page);
  assert.equal(await focusedNameRow(page, TABLES), 7, 'the focus stays on the surname');
  assert.equal((await snapshot(page)).running, true, 'the Esc that gave the mouse back ended nothing');
  assert.deepEqual(page.problems, []);
  await page.close();
});
