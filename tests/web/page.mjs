// What the browser tests share: Debian's Chromium through playwright-core, the game server serving
// the build's site at /play/ on loopback, the page's test hooks (the running scene, the core's
// state), and input in the canvas's pixels.
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

// The scripts run from BUILD/tests/web, beside BUILD/web/site and BUILD/assets unless told otherwise.
const Build = fileURLToPath(new URL('../../', import.meta.url));
export const Chromium = process.env.GLYPH_CHROMIUM || '/usr/bin/chromium';
export const Site = process.env.GLYPH_WEB_SITE || Build + 'web/site';
export const Assets = process.env.GLYPH_ASSET_DIR || Build + 'assets';
const StartTimeoutMs = 30000;

// glyph-server on a free loopback port with the site at /play/, and `args` of its own (bots, clock,
// TLS); resolves to {child, port, url: the page's address, log: its standard error}.
export async function startServer(args = []) {
  const bin = process.env.GLYPH_SERVER;
  if (!bin) throw new Error('GLYPH_SERVER must name glyph-server');
  const child = spawn(bin, ['--port', '0', '--web-dir', Site, ...args], {stdio: ['ignore', 'pipe', 'pipe']});
  const log = [];
  child.stderr.on('data', (d) => log.push(d.toString()));
  const tls = args.includes('--tls-cert');
  for await (const line of readline.createInterface({input: child.stdout})) {
    const m = line.match(/^listening [^:]+:(\d+)$/);
    if (m) {
      const port = Number(m[1]);
      return {child, port, log, url: `${tls ? 'https' : 'http'}://127.0.0.1:${port}/play/`,
              close() { child.kill('SIGTERM'); }};
    }
  }
  throw new Error('glyph-server did not start: ' + log.join(''));
}

// Chromium and a game server whose /play/ the pages open by default.
export async function launch(serverArgs = []) {
  const server = await startServer(serverArgs);
  const browser = await chromium.launch({executablePath: Chromium, headless: true,
                                         args: ['--autoplay-policy=no-user-gesture-required']});
  return {server, browser, async close() { await browser.close(); server.close(); }};
}

// A page of the game in a fresh profile, from `base` (by default the launch's server); `query` is
// added to the address (e.g. "server=ws://..."). `requests` lists what the page asked for, `sockets`
// the addresses of its WebSockets.
export async function open(env, {width = 540, height = 960, scale = 1, query = '', context = null, base = null,
                                 contextOptions = {}} = {}) {
  const ctx = context ||
    await env.browser.newContext({viewport: {width, height}, deviceScaleFactor: scale, ...contextOptions});
  const page = await ctx.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  const requests = [], sockets = [];
  page.on('request', (r) => requests.push(r));
  page.on('websocket', (w) => sockets.push(new URL(w.url())));
  const started = Date.now();
  await page.goto((base || env.server.url) + (query ? '?' + query : ''));
  await waitStarted(page);
  return {page, ctx, log, requests, sockets, startMs: Date.now() - started};
}

export async function waitStarted(page) {
  await page.waitForFunction(() => window.GlyphPage && GlyphPage.startedAt > 0, null, {timeout: StartTimeoutMs});
}

const hook = (page, name, ...args) => page.evaluate(([n, a]) => {
  const ptr = Module.ccall(n, 'number', a.map(() => 'string'), a);
  return JSON.parse(Module.UTF8ToString(ptr));
}, [name, args]);
export const state = (page) => hook(page, 'glyph_state');
export const tree = (page) => hook(page, 'glyph_tree');
export const prefs = (page) => hook(page, 'glyph_prefs');
export const calls = (page) => hook(page, 'glyph_calls');
export const shows = async (page, text) => (await hook(page, 'glyph_find', text)).length > 0;

// Waits until test(page) holds, polling every frame or so.
export async function until(page, what, test, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await test(page)) return;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await page.waitForTimeout(50);
  }
}

// Canvas pixels to the page's CSS pixels.
async function toPage(page, x, y) {
  return page.evaluate(([x, y]) => {
    const c = document.querySelector('#canvas');
    const r = c.getBoundingClientRect();
    return [r.left + x * r.width / c.width, r.top + y * r.height / c.height];
  }, [x, y]);
}

export async function tap(page, x, y) {
  const [px, py] = await toPage(page, x, y);
  await page.mouse.click(px, py);
}

// Down on the first point, through the others a frame apart, up on the last.
export async function drag(page, points) {
  const [x0, y0] = await toPage(page, ...points[0]);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  for (const p of points.slice(1)) {
    await page.waitForTimeout(40);
    const [x, y] = await toPage(page, ...p);
    await page.mouse.move(x, y);
  }
  await page.waitForTimeout(40);
  await page.mouse.up();
}

// Centres of the nodes showing one of the pictures, in draw order.
export function pictures(node, files, out = []) {
  if (node && files.includes(node.file)) out.push([node.rect.x + node.rect.w / 2, node.rect.y + node.rect.h / 2]);
  for (const c of (node && node.children) || []) pictures(c, files, out);
  return out;
}

export function texts() {
  const out = {};
  for (const line of readFileSync(Assets + '/strings-en.txt', 'utf8').split('\n')) {
    const eq = line.indexOf('=');
    if (eq > 0) out[line.substring(0, eq)] = line.substring(eq + 1);
  }
  return out;
}

// Mean absolute difference per channel (0..255) between two PNG files of one size, decoded by the
// browser itself; null when the sizes differ.
export async function pictureDifference(browser, pathA, pathB) {
  const page = await browser.newPage();
  const a = readFileSync(pathA).toString('base64'), b = readFileSync(pathB).toString('base64');
  const diff = await page.evaluate(async ([a, b]) => {
    const load = async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height);
    };
    const [x, y] = [await load(a), await load(b)];
    if (x.width !== y.width || x.height !== y.height) return null;
    let sum = 0;
    for (let i = 0; i < x.data.length; i += 4)
      sum += Math.abs(x.data[i] - y.data[i]) + Math.abs(x.data[i + 1] - y.data[i + 1]) +
             Math.abs(x.data[i + 2] - y.data[i + 2]);
    return sum / (x.width * x.height * 3);
  }, [a, b]);
  await page.close();
  return diff;
}
