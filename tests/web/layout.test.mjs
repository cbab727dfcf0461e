// The page's layout as phones and desktops get it: on-screen keys of at
// least 44x44 CSS pixels on a touch screen and none for a mouse unless
// asked for, the keys beside the screen on a phone held sideways, whole-
// number scales wherever they are at least 0.8 of the fit.
import test from 'node:test';
import assert from 'node:assert/strict';
import {startSuite, openPage, press, typeText} from './support.mjs';

const suite = await startSuite(test);

// Each row: a device, and where its on-screen keys must be.
const DEVICES = [
  {name: 'a phone held upright (390x844)', viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                                                      hasTouch: true}, keys: 'under'},
  {name: 'a small phone (360x740)', viewport: {width: 360, height: 740, deviceScaleFactor: 2, isMobile: true,
                                               hasTouch: true}, keys: 'under'},
  {name: 'a phone held sideways (844x390)', viewport: {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true,
                                                       hasTouch: true}, keys: 'beside'},
  // 2.5 times the screen would fit; 2 is 0.8 of that, and crisp.
  {name: 'a desktop (1920x1080)', viewport: {width: 1920, height: 1080}, keys: 'none', screenWidth: 1280},
];

for (const {name, viewport, keys, screenWidth} of DEVICES) {
  test(`the layout on ${name}`, async () => {
    const page = await openPage(suite.browser, suite.site, {viewport});
    // The viewer open, so that the reading panel has its place too.
    await press(page, 'Enter');
    await typeText(page, 'Иван');
    await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
    assert.equal(await page.$eval('#reading', (panel) => panel.hidden), false);
    const layout = await page.evaluate(() => {
      const box = (element) => element.getBoundingClientRect().toJSON();
      const shown = (element) => element.getClientRects().length > 0;
      return {
        scrollWidth: document.documentElement.scrollWidth,
        screen: box(document.getElementById('screen-box')),
        whole: document.getElementById('screen-box').classList.contains('whole'),
        keys: [...document.querySelectorAll('#keys button')].filter(shown).map(box),
        buttons: [...document.querySelectorAll('#bar button')].filter(shown).map(box),
      };
    });
    const where = JSON.stringify(layout.screen);
    assert.ok(layout.scrollWidth <= viewport.width, `nothing wider than the window (${layout.scrollWidth})`);
    assert.ok(layout.screen.left >= 0 && layout.screen.right <= viewport.width, `the screen fits: ${where}`);
    assert.ok(layout.screen.top >= 0 && layout.screen.bottom <= viewport.height, `the screen is in view: ${where}`);
    for (const button of [...layout.keys, ...layout.buttons])
      assert.ok(button.width >= 44 && button.height >= 44, `a button of ${button.width}x${button.height}`);
    if (keys === 'none') {
      assert.deepEqual(layout.keys, [], 'no on-screen keys for a mouse and a keyboard');
    } else {
      assert.equal(layout.keys.length, 12, 'every on-screen key');
      for (const key of layout.keys) {
        assert.ok(key.right <= viewport.width && key.bottom <= viewport.height && key.top >= 0, 'the key is in view');
        if (keys === 'under') assert.ok(key.top >= layout.screen.bottom, 'the keys under the screen');
        else assert.ok(key.left >= layout.screen.right, 'the keys beside the screen');
      }
    }
    if (keys === 'beside')
      assert.ok(layout.screen.height >= viewport.height - 10, `the screen has the whole height: ${where}`);
    if (screenWidth) {
      assert.equal(layout.screen.width, screenWidth, where);
      assert.equal(layout.whole, true, 'crisp');
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });
}

test('the on-screen keys for a mouse and a keyboard when asked for, and away again', async () => {
  const page = await openPage(suite.browser, suite.site, {viewport: {width: 1280, height: 900}});
  const keysShown = () => page.$$eval('#keys button', (buttons) => buttons.filter((b) => b.getClientRects().length).length);
  assert.equal(await keysShown(), 0);
  await page.click('#show-keys');
  assert.equal(await keysShown(), 12);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'input', 'the keys are the screen\'s again');
  await page.click('#show-keys');
  assert.equal(await keysShown(), 0);
  await page.close();
});
