// The page's figures, in headless Chromium on this machine (make bench):
//   - everything the first visit asks the server for (the service worker's
//     own requests included, a file asked for twice counted twice),
//     gzip-compressed as a server would send it;
//   - the title screen painted, from the start of the navigation;
//   - a key to the frame that paints its answer, over a few hundred keys;
//   - 10 s of waiting in each state (the title, a name field with its
//     cursor blinking, a date field, the viewer, the end): main-thread time,
//     style recalculations, timers and animation frames started; and the
//     size of the WebAssembly memory.
//
//     node bench/web_bench.mjs build/web [rounds]
import {gzipSync} from 'node:zlib';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {serve, launch, press, typeText, settle} from '../tests/web/support.mjs';

const folder = path.resolve(process.argv[2] || 'build/web');
const rounds = Number(process.argv[3] || 10);

function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
}

// Counts what the page starts that could run while it waits: timers,
// intervals, animation frames. Installed before any of the page's scripts.
function instrument() {
  window.benchCounts = {timeout: 0, interval: 0, frame: 0};
  const wrap = (name, key) => {
    const original = window[name].bind(window);
    window[name] = (...args) => {
      window.benchCounts[key] += 1;
      return original(...args);
    };
  };
  wrap('setTimeout', 'timeout');
  wrap('setInterval', 'interval');
  wrap('requestAnimationFrame', 'frame');
  // The first drawing of the screen and the frame that shows it.
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.benchTitle = null;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (window.benchTitle === null) {
      window.benchTitle = {drawn: performance.now()};
      const frame = window.requestAnimationFrame;
      window.benchCounts.frame -= 1;
      frame(() => { window.benchTitle.frame = performance.now(); });
    }
  };
  // A key's time: from the event to the start of the next frame, which paints it.
  window.benchKeys = [];
  document.addEventListener('keydown', (event) => {
    const start = event.timeStamp;
    queueMicrotask(() => {
      const handled = performance.now();
      const frame = window.requestAnimationFrame;
      window.benchCounts.frame -= 1;
      // The frame's own start time: the answer is painted in that frame.
      frame((time) => window.benchKeys.push({handled: handled - start, painted: time - start}));
    });
  }, true);
}

const site = await serve(folder);
const browser = await launch();

// A page of gor, counted from its start (instrument), waiting at the title screen.
async function openWaiting() {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(instrument);
  await page.goto(site.url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.gorPage?.snapshot().waiting, {polling: 10});
  page.cdp = await page.createCDPSession();
  return page;
}

try {
  // Sizes of what the page loads, as requested from the server.
  site.requests.length = 0;
  const page = await openWaiting();
  await page.evaluate(() => navigator.serviceWorker.ready);
  // Every request of the first visit, the service worker's included.
  await new Promise((resolve) => setTimeout(resolve, 500));
  const loaded = site.requests.map((url) => (url === '/' ? 'index.html' : url.slice(1)));
  const twice = loaded.filter((name, index) => loaded.indexOf(name) !== index);
  let plain = 0;
  let compressed = 0;
  const rows = [];
  for (const name of loaded) {
    const bytes = readFileSync(path.join(folder, name));
    const gzipped = gzipSync(bytes, {level: 9}).length;
    plain += bytes.length;
    compressed += gzipped;
    rows.push(`  ${name.padEnd(22)} ${String(bytes.length).padStart(7)} B  ${String(gzipped).padStart(7)} B gzip`);
  }
  console.log('What the page loads:');
  console.log(rows.join('\n'));
  console.log(`  ${'total'.padEnd(22)} ${String(plain).padStart(7)} B  ${String(compressed).padStart(7)} B gzip` +
              `  (${(compressed / 1024).toFixed(1)} KiB, ${loaded.length} requests, asked for twice: ` +
              `${twice.length ? twice.join(', ') : 'none'}; the figure: at most 120 KB)`);
  await page.close();

  // The title screen, fresh pages with nothing cached.
  const titles = [];
  const contentful = [];
  for (let round = 0; round < rounds; ++round) {
    const context = await browser.createBrowserContext();
    const fresh = await context.newPage();
    await fresh.evaluateOnNewDocument(instrument);
    await fresh.goto(site.url, {waitUntil: 'load'});
    await fresh.waitForFunction(() => window.benchTitle?.frame, {polling: 10});
    const {frame, fcp} = await fresh.evaluate(() => ({
      frame: window.benchTitle.frame,
      fcp: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN,
    }));
    titles.push(frame);
    contentful.push(fcp);
    await context.close();
  }
  console.log(`Title screen painted after the navigation starts, ${rounds} fresh loads: ` +
              `median ${percentile(titles, 0.5).toFixed(1)} ms, worst ${Math.max(...titles).toFixed(1)} ms ` +
              `(first contentful paint median ${percentile(contentful, 0.5).toFixed(1)} ms; the figure: at most 150 ms)`);

  // Keys: a name typed and erased, a text scrolled up and down.
  const keyed = await openWaiting();
  await press(keyed, 'Enter');
  for (let i = 0; i < 5; ++i) {
    await typeText(keyed, 'Иван Петpович');
    for (let j = 0; j < 13; ++j) await press(keyed, 'Backspace');
  }
  await typeText(keyed, 'Иван');
  await press(keyed, 'Enter', 'ArrowUp', 'ArrowRight');
  for (let i = 0; i < 40; ++i) await press(keyed, 'ArrowDown', 'ArrowDown', 'ArrowUp', 'PageDown', 'PageUp');
  await keyed.waitForFunction((count) => window.benchKeys.length >= count, {polling: 10}, 300);
  const keys = await keyed.evaluate(() => window.benchKeys);
  const handled = keys.map((key) => key.handled);
  const painted = keys.map((key) => key.painted);
  const late = painted.filter((time) => time > 1000 / 60).length;
  console.log(`A key to its answer, ${keys.length} keys: handled (program run, screen drawn) median ` +
              `${percentile(handled, 0.5).toFixed(2)} ms, 99th percentile ${percentile(handled, 0.99).toFixed(2)} ms; ` +
              `to the start of the frame that paints it median ${percentile(painted, 0.5).toFixed(2)} ms, 99th ` +
              `percentile ${percentile(painted, 0.99).toFixed(2)} ms, ${late} keys later than one frame ` +
              `(the figure: within 16.7 ms at the 99th percentile)`);

  const memory = await keyed.evaluate(() => window.gorPage.memoryBytes());
  console.log(`WebAssembly memory: ${memory} B (${(memory / 1048576).toFixed(2)} MiB; the figure: at most 2 MB)`);
  await keyed.close();

  // Idle: what runs in 10 s of waiting, in each state of the program.
  const states = [
    ['the title screen', async () => {}],
    ['a name field, its cursor blinking', async (page) => {
      await press(page, 'Enter');
      await typeText(page, 'Иван');
    }],
    ['a date field', (page) => press(page, 'Enter', 'Enter', 'Enter', 'Enter')],
    ['the viewer', async (page) => {
      await press(page, 'Enter');
      await typeText(page, 'Иван');
      await press(page, 'Enter', 'ArrowUp', 'ArrowRight');
    }],
    ['the end', (page) => press(page, 'Enter', 'Escape')],
  ];
  for (const [name, reach] of states) {
    const page = await openWaiting();
    await reach(page);
    await settle(page);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await page.cdp.send('Performance.enable');
    const metric = async () => Object.fromEntries((await page.cdp.send('Performance.getMetrics')).metrics
      .map((m) => [m.name, m.value]));
    const before = await page.evaluate(() => ({...window.benchCounts}));
    const m0 = await metric();
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const m1 = await metric();
    const after = await page.evaluate(() => ({...window.benchCounts}));
    console.log(`Idle for 10 s at ${name}: main-thread tasks ${((m1.TaskDuration - m0.TaskDuration) * 1000).toFixed(2)} ms, ` +
                `script ${((m1.ScriptDuration - m0.ScriptDuration) * 1000).toFixed(2)} ms, ` +
                `${m1.RecalcStyleCount - m0.RecalcStyleCount} style recalculations; ` +
                `${after.timeout - before.timeout} timeouts, ${after.interval - before.interval} intervals, ` +
                `${after.frame - before.frame} animation frames started (the figure: at most 20 ms; none)`);
    await page.close();
  }
} finally {
  await browser.close();
  await site.close();
}
