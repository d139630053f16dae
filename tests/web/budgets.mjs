// The browser build's budgets, reported (not a test): run from a build tree after `./dev web` or
// `./dev test`, e.g. `node build/default/tests/web/budgets.mjs` (GLYPH_SERVER names glyph-server; by
// default the build tree's), with the page from the game server's /play/.
//  - download: what the first screen needs (the page, its code, the preloaded data and the pictures
//    the first screen fetched), raw and as sent to a browser that takes gzip or brotli (the build's
//    .gz and .br variants where it wrote one, else the file itself), and the body bytes the game
//    server sent this Chromium, with their encodings; beside it every file left for first use;
//  - navigation to the first frame in headless Chromium (median of fresh profiles);
//  - frame time of the game screen (the tutorial's board): the page's frame interval and the CPU
//    time of one frame of the game in the page.
import { existsSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

process.env.GLYPH_SERVER ||= fileURLToPath(new URL('../../server/glyph-server', import.meta.url));
import { Site, launch, open, until, shows, texts, state } from './page.mjs';

const Runs = 5;
const Code = ['index.html', 'index.js', 'index.wasm', 'index.data'];

// Bytes of a file as sent with an encoding: its variant when the build wrote one.
function sent(f, suffix) {
  const full = path.join(Site, f);
  return existsSync(full + suffix) ? statSync(full + suffix).size : statSync(full).size;
}

function sizes(files) {
  let raw = 0, gzip = 0, brotli = 0;
  for (const f of files) {
    raw += statSync(path.join(Site, f)).size;
    gzip += sent(f, '.gz');
    brotli += sent(f, '.br');
  }
  return {files: files.length, raw, gzip, brotli};
}

function walk(dir, out = []) {
  for (const e of readdirSync(dir)) {
    const full = path.join(dir, e);
    if (statSync(full).isDirectory()) walk(full, out); else out.push(path.relative(Site, full));
  }
  return out;
}

const mb = (n) => (n / 1048576).toFixed(2) + ' MB';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const env = await launch();
try {
  const t = texts();
  const firstFrame = [];
  let firstScreen = null, transfer = null;
  for (let i = 0; i < Runs; i++) {
    const {page, ctx, requests} = await open(env);
    firstFrame.push(await page.evaluate(() => GlyphPage.startedAt));
    if (!firstScreen) {
      await until(page, 'the first step', (p) => shows(p, t.tutorial_1));
      // What the first screen asked for, less the sounds fetched behind the first frame.
      const asked = requests.filter((r) => r.url().startsWith(env.server.url) && !r.url().includes('/assets/sfx/'));
      firstScreen = asked.map((r) => new URL(r.url()).pathname.slice('/play/'.length))
                      .filter((r) => r.startsWith('assets/'));
      transfer = {bytes: 0, encodings: new Set()};
      for (const r of asked) {
        const response = await r.response();
        if (!response) continue;
        transfer.bytes += (await r.sizes()).responseBodySize;
        transfer.encodings.add(response.headers()['content-encoding'] || 'none');
      }
      // Frame time on the game screen, once the board has settled.
      await page.waitForTimeout(1500);
      const interval = await page.evaluate(() => new Promise((done) => {
        const stamps = [];
        const tick = (now) => {
          stamps.push(now);
          if (stamps.length < 121) requestAnimationFrame(tick);
          else done((stamps.at(-1) - stamps[0]) / (stamps.length - 1));
        };
        requestAnimationFrame(tick);
      }));
      const s = await state(page);
      console.log(`game screen (tutorial board, ${s.width}x${s.height}): frame interval ${interval.toFixed(2)} ms, ` +
                  `CPU per frame in the page ${s.frameMsMean.toFixed(2)} ms mean, ${s.frameMsWorst.toFixed(1)} ms worst`);
    }
    await ctx.close();
  }
  const first = sizes([...Code, ...firstScreen]);
  const onDemand = sizes(walk(path.join(Site, 'assets')));
  console.log(`first screen download: ${first.files} files, ${mb(first.raw)} raw, ${mb(first.gzip)} gzip, ` +
              `${mb(first.brotli)} brotli (goal under 8 MB compressed)`);
  console.log(`  sent to headless Chromium by glyph-server: ${mb(transfer.bytes)} (encodings: ` +
              `${[...transfer.encodings].join(', ')})`);
  for (const f of Code) {
    const one = sizes([f]);
    console.log(`  ${f}: ${mb(one.raw)} raw, ${mb(one.gzip)} gzip, ${mb(one.brotli)} brotli`);
  }
  console.log(`  fetched by the first screen: ${firstScreen.join(' ')}`);
  console.log(`on demand: ${onDemand.files} files, ${mb(onDemand.raw)} raw, ${mb(onDemand.gzip)} gzip, ` +
              `${mb(onDemand.brotli)} brotli`);
  console.log(`navigation to first frame: median ${median(firstFrame).toFixed(0)} ms over ${Runs} fresh profiles ` +
              `(${firstFrame.map((x) => x.toFixed(0)).join(', ')} ms; goal under 2000 ms)`);
} finally {
  await env.close();
}
