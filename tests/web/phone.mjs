// What the browser tests and the benchmark share: the page served on 127.0.0.1, Debian's
// Chromium (never a downloaded browser) and a phone-sized page with touch.
import { chromium } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

export const siteDir = process.env.QR_WEB_SITE || fileURLToPath(new URL('../../build/web/site', import.meta.url));
export const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, hasTouch: true, isMobile: true };

export async function startSite() {
  const server = await serve({ root: siteDir });
  return { server, url: (args) => `http://127.0.0.1:${server.address().port}/` + (args ? `?args=${encodeURIComponent(args)}` : '') };
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.QR_CHROMIUM || '/usr/bin/chromium',
    // No GPU here: WebGL 2 through Chromium's software renderer.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--mute-audio'],
  });
}

// A page that records console errors, uncaught exceptions and refused GL calls (which the
// browser logs as warnings).
export async function openPage(context) {
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => {
    const text = m.text();
    if (page.expectedProblems && page.expectedProblems.test(text)) return;
    if (m.type() === 'error' || /GL_INVALID|WebGL:/.test(text)) page.problems.push(text);
  });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  return page;
}

export const frames = (page, n, timeout = 60000) =>
  page.waitForFunction((k) => window.Module && Module.qrPage && Module.qrPage.frames >= k, n, { timeout });

export const logHas = (page, text, timeout = 60000) =>
  page.waitForFunction((t) => window.Module && Module.qrPage && Module.qrPage.log.some((l) => l.includes(t)), text,
    { timeout, polling: 100 });

export const probe = (page) => page.evaluate(() => Module.qrPage.probe());
