// The first visit in the browser: the tutorial plays on the game screen to the lobby by dragging
// through the squares' centres; a reload opens the lobby (the preferences were kept). Screenshots of
// both are written to GLYPH_WEB_SHOTS and compared with the desktop's pictures of the same scenes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { Assets, launch, open, state, tree, shows, until, tap, drag, pictures, texts, pictureDifference, prefs }
  from './page.mjs';
import { desktopShots } from './desktop.mjs';

const Shots = process.env.GLYPH_WEB_SHOTS || '/tmp/glyph-web-shots';
const Tiles = ['gfx/tile.png', 'gfx/tile_selected.png', 'gfx/tile_start.png'];
// Square indices of the tutorial's two words (row-major on the 4x4 board).
const Net = [5, 9, 14], Winner = [0, 1, 2, 5, 9, 10];
// A browser picture further from the desktop's than this (mean per channel, 0..255) is a different
// picture, not text drawn by another rasteriser.
const MaxDifference = 4;
const W = 540, H = 960;

const env = await launch();
try {
  mkdirSync(Shots, {recursive: true});
  const t = texts();
  const {page, ctx, log} = await open(env, {width: W, height: H});
  const scenes = async () => (await state(page)).scenes;
  assert.deepEqual(await scenes(), ['SceneGame']);
  await until(page, 'the first step', (p) => shows(p, t.tutorial_1));
  await page.waitForTimeout(1200);  // the board settles and the room's picture has arrived
  await page.screenshot({path: Shots + '/tutorial_1.png'});
  const squares = pictures(await tree(page), Tiles);
  assert.equal(squares.length, 16);
  // Steps 1 and 2 go on at a touch, even on the board.
  await tap(page, ...squares[5]);
  await until(page, 'step 2', (p) => shows(p, t.tutorial_2));
  await tap(page, 20, 480);
  await until(page, 'step 3', (p) => shows(p, t.tutorial_3));
  await drag(page, Net.map((i) => squares[i]));
  await until(page, 'step 4', (p) => shows(p, t.tutorial_4));
  assert.equal((await state(page)).game.score, 3);
  await drag(page, Winner.map((i) => squares[i]));
  await until(page, 'the praise', (p) => shows(p, 'Great!'));
  assert.equal((await state(page)).game.score, 12);
  for (let step = 5; step <= 8; step++) {
    await until(page, 'step ' + step, (p) => shows(p, t['tutorial_' + step]));
    await tap(page, 20, 480);
  }
  await until(page, 'the lobby', async (p) => JSON.stringify(await scenes()) === '["SceneRoom"]');
  await page.waitForTimeout(1500);
  await page.screenshot({path: Shots + '/lobby.png'});
  const kept = await prefs(page);
  assert.ok(Object.keys(kept).length > 0, 'the tutorial left preferences behind');

  // A reload is a second launch: the lobby, from what localStorage kept.
  await page.reload();
  await page.waitForFunction(() => window.GlyphPage && GlyphPage.startedAt > 0);
  assert.deepEqual(await scenes(), ['SceneRoom']);
  assert.deepEqual(await prefs(page), kept);
  assert.ok(!log.some((l) => l.startsWith('pageerror')), log.filter((l) => l.startsWith('pageerror')).join('\n'));
  await ctx.close();

  // Crisp on a high-DPI screen: the canvas's backing store is the page's size times the pixel ratio.
  {
    const {page, ctx} = await open(env, {width: W, height: H, scale: 2});
    const s = await state(page);
    assert.deepEqual([s.width, s.height], [2 * W, 2 * H]);
    await page.screenshot({path: Shots + '/tutorial_hidpi.png'});
    await ctx.close();
  }
  // A wide window shows a portrait column of its whole height, in the middle.
  {
    const {page, ctx} = await open(env, {width: 1280, height: 720});
    const s = await state(page);
    assert.deepEqual([s.width, s.height], [405, 720]);
    const box = await page.evaluate(() => document.querySelector('#canvas').getBoundingClientRect().toJSON());
    assert.deepEqual([box.left, box.top, box.width, box.height], [(1280 - 405) / 2, 0, 405, 720]);
    await page.screenshot({path: Shots + '/tutorial_wide_window.png'});
    await ctx.close();
  }

  // The same scenes on the desktop.
  if (process.env.GLYPH_RAIDERS) {
    const desktop = await desktopShots(process.env.GLYPH_RAIDERS, Assets, W, H);
    for (const scene of ['tutorial_1', 'lobby']) {
      const d = await pictureDifference(env.browser, `${Shots}/${scene}.png`, desktop[scene]);
      console.log(`${scene}: browser against desktop (${desktop[scene]}), mean difference ${d}`);
      assert.ok(d !== null && d < MaxDifference, `${scene} differs from the desktop's by ${d}`);
    }
  }
  console.log('tutorial to the lobby and back after a reload: passed');
} finally {
  await env.close();
}
