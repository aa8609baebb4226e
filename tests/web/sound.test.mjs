// Sound in the browser: nothing plays before the page's first touch (browsers refuse sound
// before a gesture), and once the player has touched it the game is heard.
//
// The test reads the page only through console lines its own init script writes: anything the
// test evaluates in the page counts as a user gesture there and would let the sound start.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, phone, startSite } from './phone.mjs';

let site, browser;
before(async () => {
  site = await startSite();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

// Reports, four times a second, the state of SDL's audio context and the loudest sample the
// game has sent to Web Audio so far (read after SDL's own handler fills each block).
function reportAudio() {
  let peak = 0, blocks = 0, watched = null;
  setInterval(() => {
    const sdl = window.Module && Module.SDL2;
    const node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (node && node !== watched && node.onaudioprocess) {
      watched = node;
      const mix = node.onaudioprocess;
      node.onaudioprocess = (e) => {
        mix(e);
        const samples = e.outputBuffer.getChannelData(0);
        for (let i = 0; i < samples.length; i++) peak = Math.max(peak, Math.abs(samples[i]));
        blocks++;
      };
    }
    const state = sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
    console.log(`qr-audio ${state} ${blocks} ${peak}`);
  }, 250);
}

function audioReports(page) {
  const reports = [];
  page.on('console', (m) => {
    const [tag, state, blocks, peak] = m.text().split(' ');
    if (tag === 'qr-audio') reports.push({ state, blocks: Number(blocks), peak: Number(peak) });
  });
  return reports;
}

async function until(done, timeoutMs, what) {
  for (const start = Date.now(); !done(); await new Promise((r) => setTimeout(r, 100)))
    if (Date.now() - start > timeoutMs) assert.fail(`timed out waiting for ${what}`);
}

async function tap(page, at) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at[0], y: at[1], id: 1 }] });
  await new Promise((r) => setTimeout(r, 80));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

describe('sound on a phone', () => {
  test('waits for the first touch, then the stone the tractor breaks is heard', async () => {
    const context = await browser.newContext(phone);
    await context.addInitScript(reportAudio);
    const page = await openPage(context);
    const reports = audioReports(page);
    const last = () => reports[reports.length - 1];
    // The bot plays from the first frame: there is stone breaking to hear before any touch.
    await page.goto(site.url('--autoplay'));
    await until(() => reports.some((r) => r.state !== 'none'), 60000, 'the game to open its audio');
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal(last().state, 'suspended', 'no sound before a gesture');
    assert.equal(last().blocks, 0);

    await tap(page, [206, 760]);
    await until(() => last().state === 'running', 10000, 'the touch to start the sound');
    await until(() => last().peak > 0.02, 20000, 'the game to be heard');
    assert.ok(last().peak <= 1, `the mix stays in range, peaked at ${last().peak}`);
    assert.deepEqual(page.problems, []);
    await context.close();
  });
});
