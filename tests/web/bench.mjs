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
await page.waitForFunction(() => Module.qrPage.loads.length > 0, null, { timeout: 30000 });
await page.waitForTimeout(1000);
const begin = await page.evaluate(() => ({ frames: Module.qrPage.frames, at: performance.now(), steps: Module.qrPage.frameMs.length }));
await page.waitForTimeout(seconds * 1000);
const end = await page.evaluate(() => ({
  frames: Module.qrPage.frames, at: performance.now(), loads: Module.qrPage.loads, frameMs: Module.qrPage.frameMs,
  canvas: [canvas.width, canvas.height], probe: Module.qrPage.probe(),
}));
const fps = ((end.frames - begin.frames) * 1000) / (end.at - begin.at);
const steps = end.frameMs.slice(-(end.frames - begin.frames)).sort((a, b) => a - b);
const median = steps[Math.floor(steps.length / 2)];

console.log(`canvas ${end.canvas[0]} x ${end.canvas[1]} (max pixel ratio ${ratio || 'default'}), level ${end.probe.level}`);
console.log(`frame rate over ${seconds} s of level 5 by the bot: ${fps.toFixed(1)} fps`);
console.log(`game step (update and draw calls) per frame, median: ${median.toFixed(2)} ms`);
console.log(`start to first frame: ${Math.round(start.firstFrame)} ms`);
for (const l of end.loads) console.log(`level load (scene ${l.scene}): ${Math.round(l.ms)} ms`);
let total = 0;
for (const [path, bytes] of [...sent].sort()) {
  total += bytes;
  console.log(`transfer ${path}: ${(bytes / 1024).toFixed(0)} KB`);
}
console.log(`transfer total: ${(total / 1024 / 1024).toFixed(2)} MB`);
if (page.problems.length) console.log('console errors:', page.problems);
await browser.close();
site.server.close();
