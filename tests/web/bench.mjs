// The web build's figures in Debian's Chromium on a phone-sized page (412 x 915 CSS pixels,
// device scale 2.6, touch): frame rate over 20 s of level 5 played by the bot, start to first
// frame, level load time, and the bytes each file takes on the wire (gzip).
// node bench.mjs [--seconds S] [--max-pixel-ratio R]
import { frames, launchBrowser, openPage, phone, startSite } from './phone.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const seconds = Number(arg('--seconds', '20'));
const ratio = arg('--max-pixel-ratio', null);

const site = await startSite();
const sent = new Map();
site.server.on('request', (req, res) => {
  const path = new URL(req.url, 'http://x').pathname;
  const write = res.write.bind(res), end = res.end.bind(res);
  let bytes = 0;
  res.write = (chunk, ...rest) => { if (chunk) bytes += chunk.length; return write(chunk, ...rest); };
  res.end = (chunk, ...rest) => {
    if (chunk && typeof chunk !== 'function') bytes += chunk.length;
    sent.set(path, bytes);
    return end(chunk, ...rest);
  };
});

const browser = await launchBrowser();
const context = await browser.newContext(phone);
const page = await openPage(context);
const args = '--autoplay --level-mode 5 --seed 1' + (ratio ? ` --max-pixel-ratio ${ratio}` : '');
await page.goto(site.url(args));
await frames(page, 1);
const start = await page.evaluate(() => ({ firstFrame: Module.qrPage.firstFrameAt }));
const loads = [];

// Frames are counted only while level 5 is on screen (its scene, after its load); when the bot
// has finished it, the page is opened again on level 5 until 20 s are counted.
let counted = 0, seconds20 = 0, steps = [], canvasSize, level;
const sample = () => page.evaluate(() => ({
  frames: Module.qrPage.frames, at: performance.now() / 1000, scene: Module.qrPage.probe().scene,
  loads: Module.qrPage.loads, frameMs: Module.qrPage.frameMs.length, canvas: [canvas.width, canvas.height],
  level: Module.qrPage.probe().level,
}));
while (seconds20 < seconds) {
  await page.waitForFunction(() => Module.qrPage.loads.length > 0, null, { timeout: 30000 });
  await page.waitForTimeout(500);
  let before = await sample();
  loads.push(...before.loads);
  canvasSize = before.canvas;
  level = before.level;
  while (seconds20 < seconds) {
    await page.waitForTimeout(250);
    const now = await sample();
    if (now.scene !== 5 || now.loads.length !== before.loads.length) break;
    counted += now.frames - before.frames;
    seconds20 += now.at - before.at;
    const ms = await page.evaluate((k) => Module.qrPage.frameMs.slice(-k), now.frames - before.frames);
    steps.push(...ms);
    before = now;
  }
  if (seconds20 < seconds) await page.goto(site.url(args));
}
const fps = counted / seconds20;
steps.sort((x, y) => x - y);
const median = steps[Math.floor(steps.length / 2)];
const end = { canvas: canvasSize, loads, probe: { level } };

console.log(`canvas ${end.canvas[0]} x ${end.canvas[1]} (max pixel ratio ${ratio || 'default'}), level ${end.probe.level}`);
console.log(`frame rate over ${seconds20.toFixed(1)} s of level 5 by the bot: ${fps.toFixed(1)} fps`);
console.log(`game step (update and draw calls) per frame, median: ${median.toFixed(2)} ms`);
console.log(`start to first frame: ${Math.round(start.firstFrame)} ms`);
for (const l of end.loads) if (l.scene === 5) console.log(`level 5 load: ${Math.round(l.ms)} ms`);
let total = 0;
for (const [path, bytes] of [...sent].sort()) {
  total += bytes;
  console.log(`transfer ${path}: ${(bytes / 1024).toFixed(0)} KB`);
}
console.log(`transfer total: ${(total / 1024 / 1024).toFixed(2)} MB`);
if (page.problems.length) console.log('console errors:', page.problems);
await browser.close();
site.server.close();
