// A picture of the page for the README, from headless Chromium: the page
// served from build/web on 127.0.0.1, the same name and birth date typed as
// tools/screenshots types into the terminal, the viewer open on the
// birth-time planet's text.
//
//     node tools/web-screenshot.mjs [build/web] [docs/web.png]
//
// Called by tools/screenshots --web; needs the page's test driver
// (tools/install-deps test).
import path from 'node:path';
import {serve, launch, openPage, press, typeText} from '../tests/web/support.mjs';

const folder = path.resolve(process.argv[2] || 'build/web');
const out = path.resolve(process.argv[3] || 'docs/web.png');

const site = await serve(folder);
const browser = await launch();
try {
  const page = await openPage(browser, site, {viewport: {width: 1320, height: 1000}});
  await press(page, 'Enter');
  for (const name of ['Иван', 'Петpович', 'Сидоpов']) {
    await typeText(page, name);
    await press(page, 'Enter');
  }
  for (const value of ['15', '6', '1990', '12']) {
    await typeText(page, value);
    await press(page, 'Enter');
  }
  await page.screenshot({path: out});
  console.log('wrote', path.relative(process.cwd(), out));
} finally {
  await browser.close();
  await site.close();
}
