// The web build in Debian's Chromium on a phone-sized page: it draws, takes touches, plays
// through a level with the bot, keeps the progress across a reload and between tabs, and
// says what is wrong instead of showing a blank page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { frames, launchBrowser, logHas, openPage, phone, probe, startSite } from './phone.mjs';

let site, browser;
before(async () => {
  site = await startSite();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

async function touchDrag(page, from, to, holdMs) {
  const cdp = await page.context().newCDPSession(page);
  const point = (p) => [{ x: p[0], y: p[1], id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
  const steps = 10;
  for (let i = 1; i <= steps; i++) {
    const p = [from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(p) });
    await page.waitForTimeout(30);
  }
  await page.waitForTimeout(holdMs);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// Real touch events for several fingers: each step lists where every finger down is.
async function touchSteps(page, steps, stepMs = 30) {
  const cdp = await page.context().newCDPSession(page);
  let down = 0;
  for (const fingers of steps) {
    const touchPoints = fingers.map(([x, y], id) => ({ x, y, id: id + 1 }));
    const type = fingers.length > down ? 'touchStart' : fingers.length === 0 ? 'touchEnd' : 'touchMove';
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
    down = fingers.length;
    await page.waitForTimeout(stepMs);
  }
  await cdp.detach();
}

async function playerAfterLoad(page) {
  await frames(page, 20);
  return (await probe(page)).player;
}

const readData = (page, name) =>
  page.evaluate((n) => FS.readFile('/home/web_user/.local/share/quarry-rally/' + n, { encoding: 'utf8' }), name);

describe('the page on a phone', () => {
  test('draws the level with its tutorial, and a touch drag drives the tractor', async () => {
    const context = await browser.newContext(phone);
    const page = await openPage(context);
    await page.goto(site.url());
    await frames(page, 20);
    assert.equal(await page.isVisible('#loading'), false, 'the loading screen is gone once the game draws');
    const sample = await page.evaluate(() => Module.qrPage.samplePixels());
    assert.ok(sample.colours > 20, `a drawn frame has many colours, got ${sample.colours}`);
    const before = await probe(page);
    assert.equal(before.level, 1);
    assert.equal(before.tutorial, true, 'the tutorial is up before the first touch');
    assert.ok(before.player, 'the level has the player tractor');

    // Drag up from the lower middle: the joystick appears under the finger, the tractor drives forward (+z).
    await touchDrag(page, [206, 760], [206, 640], 1500);
    await page.waitForTimeout(200);
    const moved = await probe(page);
    const dz = moved.player[2] - before.player[2];
    assert.ok(dz > 1, `the tractor drove forward under the drag, moved ${dz.toFixed(2)} along z`);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test('a second finger does not take the joystick from the first', async () => {
    const context = await browser.newContext(phone);
    const page = await openPage(context);
    await page.goto(site.url());
    const start = await playerAfterLoad(page);
    // The first finger drags up (forward) and holds; a second one lands higher up and drags
    // down, which alone would turn the tractor round.
    const steps = [[[206, 760]]];
    for (let i = 1; i <= 5; i++) steps.push([[206, 760 - 20 * i]]);
    for (let i = 0; i <= 40; i++) steps.push([[206, 660], [300, 400 + 2 * i]]);
    steps.push([[206, 660]], []);
    await touchSteps(page, steps, 40);
    const end = (await probe(page)).player;
    assert.ok(end[2] - start[2] > 1, `the tractor went forward with the first finger, moved ${(end[2] - start[2]).toFixed(2)} along z`);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test('on a desktop page the mouse drives the tractor', async () => {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const page = await openPage(context);
    await page.goto(site.url());
    const start = await playerAfterLoad(page);
    await page.mouse.move(270, 800);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(270, 800 - 12 * i);
    await page.waitForTimeout(1500);
    await page.mouse.up();
    const end = (await probe(page)).player;
    assert.ok(end[2] - start[2] > 1, `the tractor drove forward under the mouse, moved ${(end[2] - start[2]).toFixed(2)} along z`);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test('the bot wins level 1 through ?args=, a reload resumes at level 2, a second tab does not touch the save', async () => {
    const context = await browser.newContext(phone);
    // The level fetched ahead fails once: its load fetches it again and waits for it.
    let level2Requests = 0;
    await context.route('**/generated/levels/level_02.json', (route) =>
      ++level2Requests === 1 ? route.abort() : route.continue());
    const page = await openPage(context);
    page.expectedProblems = /level_02\.json.*ERR_FAILED|Failed to load resource/;
    await page.goto(site.url('--autoplay --seed 7'));
    // Real time drives the game here, so a rival may win a round first: level 2 follows a win.
    await logHas(page, 'EVENT: STARTED (level_2)', 240000);
    assert.ok(await page.evaluate(() => Module.qrPage.log.some((l) => l.includes('FINISHED (level_1, result: win'))));
    assert.equal(level2Requests, 2, 'level 2 was fetched ahead, failed, and fetched again when play reached it');
    await page.waitForFunction(() => Module.qrPage.syncIdle(), null, { timeout: 10000 });

    await page.reload();
    await logHas(page, 'EVENT: STARTED (level_2)');
    assert.equal((await probe(page)).level, 2, 'the reloaded page plays the saved level');
    assert.equal(await page.evaluate(() => Module.qrPage.readOnly), false, 'the first tab owns the save');

    // A second tab of the same browser that resets the progress at its level load: it plays,
    // says it does not save, and nothing of it reaches the stored files.
    const second = await openPage(context);
    await second.goto(site.url('--level-mode -1'));
    await logHas(second, 'plays without saving');
    await logHas(second, 'EVENT: STARTED (level_');
    const starts = (text) => text.split('\n').filter((l) => l.includes('"level_start"')).length;
    assert.equal(starts(await readData(second, 'analytics.ndjson')), 3, 'the second tab reads the stored files');
    await second.waitForTimeout(500);
    await second.close();

    await page.reload();
    await logHas(page, 'EVENT: STARTED (level_2)');
    // Stored: the first tab's starts of level 1, of level 2 after the win, and of both reloads.
    assert.equal(starts(await readData(page, 'analytics.ndjson')), 4);
    assert.match(await readData(page, 'Save.json'), /"CurrentLevel":\s*1\b/);
    assert.deepEqual(page.problems, []);
    assert.deepEqual(second.problems, []);
    await context.close();
  });

  test('rotation and resizing refit the canvas to the page and the pixel-ratio cap; the overlay keeps clear of a notch', async () => {
    const context = await browser.newContext(phone);
    const page = await openPage(context);
    await page.goto(site.url('--max-pixel-ratio 1.5'));
    await frames(page, 10);
    const backing = () => page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(await backing(), [618, 1373], '412 x 915 page pixels at the cap of 1.5 (the device has 2.6)');
    await page.setViewportSize({ width: 915, height: 412 });
    await page.waitForFunction(() => canvas.width === 1373, null, { timeout: 10000 });
    assert.deepEqual(await backing(), [1373, 618]);
    const sample = await page.evaluate(() => Module.qrPage.samplePixels());
    assert.deepEqual([sample.width, sample.height], [1373, 618], 'frames are drawn at the new size');
    assert.ok(sample.colours > 20);

    // A notch of 40 page pixels at the top (what env(safe-area-inset-top) would give): the
    // overlay keeps that much clear, 40 / 412 of the canvas's 1080 units across the short side.
    await page.setViewportSize({ width: 412, height: 915 });
    await page.evaluate(() => {
      document.getElementById('safe-area').style.padding = '40px 0 0 0';
      window.dispatchEvent(new Event('resize'));
    });
    // The inset is measured again on the resize after the rotation back, so wait for it to settle.
    const wanted = (40 * 1080) / 412;
    await page.waitForFunction((w) => Math.abs(Module.qrPage.probe().safeTop - w) < 1, wanted, { timeout: 10000 })
      .catch(() => {});
    const safeTop = (await probe(page)).safeTop;
    assert.ok(Math.abs(safeTop - wanted) < 1, `the overlay keeps ${safeTop.toFixed(1)} canvas units clear at the top`);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test('a hidden page pauses, and its game clock does not jump when it comes back', async () => {
    const context = await browser.newContext(phone);
    const page = await openPage(context);
    await page.goto(site.url());
    await frames(page, 20);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const clock = async () => (await probe(page)).time;
    const clockAndWall = () => page.evaluate(() => [Module.qrPage.probe().time, performance.now() / 1000]);
    await setHidden(true);
    await page.waitForTimeout(500);
    const hiddenAt = await clock();
    await page.waitForTimeout(2000);
    assert.ok((await clock()) - hiddenAt < 0.05, 'the game clock stands while the page is hidden');
    await setHidden(false);
    await page.keyboard.press('Escape');  // out of the pause the hiding brought
    const [back, backWall] = await clockAndWall();
    await page.waitForTimeout(1000);
    const [now, nowWall] = await clockAndWall();
    const ran = now - back, wall = nowWall - backWall;
    // Running again, and never ahead of real time (the hidden seconds are not made up for).
    assert.ok(ran > 0 && ran <= wall + 0.05, `after coming back the clock ran ${ran.toFixed(2)} s in ${wall.toFixed(2)} s`);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test('without the browser\'s lock API (plain http from another device) a lease keeps one owner', async () => {
    const context = await browser.newContext(phone);
    await context.addInitScript(() => Object.defineProperty(navigator, 'locks', { value: undefined }));
    const first = await openPage(context);
    await first.goto(site.url());
    await frames(first, 5);
    const second = await openPage(context);
    await second.goto(site.url());
    await logHas(second, 'plays without saving');
    assert.equal(await first.evaluate(() => Module.qrPage.readOnly), false);
    assert.equal(await second.evaluate(() => Module.qrPage.readOnly), true);
    assert.equal(await first.evaluate(() => Module.qrPage.log.some((l) => l.includes('plays without saving'))), false);
    assert.deepEqual(first.problems, []);
    assert.deepEqual(second.problems, []);
    await context.close();
  });

  test('an unknown option shows the usage on the page', async () => {
    const context = await browser.newContext(phone);
    const page = await openPage(context);
    await page.goto(site.url('--autoplay --bogus'));
    await page.waitForSelector('#message:not([hidden])');
    const text = await page.textContent('#message');
    assert.match(text, /unknown option "--bogus"/);
    assert.match(text, /usage: quarry-rally/);
    assert.equal(await page.evaluate(() => Module.qrPage.exitCode), 2);
    await context.close();
  });

  test('a browser without WebGL 2 gets a message, not a blank page', async () => {
    const context = await browser.newContext(phone);
    await context.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === 'webgl2' ? null : original.call(this, type, ...rest);
      };
    });
    const page = await openPage(context);
    await page.goto(site.url());
    await page.waitForSelector('#message:not([hidden])');
    assert.match(await page.textContent('#message'), /needs WebGL 2/);
    assert.equal(await page.evaluate(() => document.querySelector('script[src="quarry-rally.js"]')), null,
      'the game files are not fetched');
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test('a WebGL 2 context refused to the game itself is said on the page too', async () => {
    const context = await browser.newContext(phone);
    await context.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return this.id === 'canvas' ? null : original.call(this, type, ...rest);
      };
    });
    const page = await openPage(context);
    await page.goto(site.url());
    await page.waitForSelector('#message:not([hidden])', { timeout: 30000 });
    assert.match(await page.textContent('#message'), /refused a WebGL 2 drawing context/);
    await context.close();
  });
});
