// The desktop's pictures of the same scenes, for comparison: glyph-raiders in driver mode, headless,
// at the browser test's size.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { pictures } from './page.mjs';

const Env = {...process.env, MESA_GLES_VERSION_OVERRIDE: '2.0', ALSOFT_DRIVERS: 'null'};

// The tutorial's first step and the lobby after skipping the rest, as glyph-raiders draws them in
// driver mode; returns the PNGs' paths.
export async function desktopShots(bin, assets, width, height) {
  const {dir, send} = driver(bin, ['--manual-clock', '--fake-host'], assets, width, height);
  const shots = {tutorial_1: dir + '/tutorial_1.png', lobby: dir + '/lobby.png'};
  await send({cmd: 'frames', n: 150});
  await send({cmd: 'screenshot', path: shots.tutorial_1});
  const t = await send({cmd: 'tree'});
  const skip = findPicture(t.tree || t, 'gfx/skip.png');
  if (!skip) throw new Error('the desktop tutorial shows no skip button');
  await send({cmd: 'tap', x: skip[0], y: skip[1]});
  await send({cmd: 'frames', n: 120});
  await send({cmd: 'screenshot', path: shots.lobby});
  await send({cmd: 'quit'});
  return shots;
}

// glyph-raiders in driver mode, headless, in a fresh data folder; send(cmd) answers each command.
function driver(bin, args, assets, width, height) {
  const dir = mkdtempSync(path.join(tmpdir(), 'glyph-web-desktop-'));
  const child = spawn(bin, ['--driver', '--headless', ...args, '--size', `${width}x${height}`, '--data-dir', dir + '/data',
                            '--assets', assets], {env: Env, stdio: ['pipe', 'pipe', 'ignore']});
  const answers = readline.createInterface({input: child.stdout})[Symbol.asyncIterator]();
  const send = async (cmd) => {
    child.stdin.write(JSON.stringify(cmd) + '\n');
    const line = await answers.next();
    if (line.done) throw new Error('glyph-raiders ended');
    return JSON.parse(line.value);
  };
  return {dir, send};
}

// A game against the bot of the game server at `url`, as the desktop plays it in real time: skips the
// tutorial, enters London, takes the game screen once the board is at rest, declines extra time, and
// takes the results `resultsMs` after they open. Returns the PNGs' paths and the scenes' trees then.
export async function desktopMatch(bin, assets, width, height, url, gameSeconds, tiles, resultsMs) {
  const {dir, send} = driver(bin, ['--server', url, '--dev-game-seconds', String(gameSeconds)], assets, width, height);
  const state = () => send({cmd: 'state'});
  const tree = async () => (await send({cmd: 'tree'})).tree;
  const until = async (what, test, seconds) => {
    const end = Date.now() + seconds * 1000;
    while (!(await test())) {
      if (Date.now() > end) throw new Error('the desktop game timed out waiting for ' + what);
      await send({cmd: 'wait', seconds: 0.1});
    }
  };
  const scene = async () => (await state()).scenes.at(-1);
  let skip = null;
  await until('the skip button', async () => (skip = findPicture(await tree(), 'gfx/skip.png')), 30);
  await send({cmd: 'wait', seconds: 0.5});
  await send({cmd: 'tap', x: skip[0], y: skip[1]});
  await until('the lobby', async () => (await scene()) === 'SceneRoom', 30);
  await send({cmd: 'wait', seconds: 1.5});
  await send({cmd: 'tap', x: width / 2, y: height / 2});
  await until('the game', async () => {
    const s = await state();
    return s.scenes.at(-1) === 'SceneGame' && s.game && s.game.players.length === 2;
  }, 30);
  await until('the board', async () => pictures(await tree(), tiles).length === 16, 20);
  await send({cmd: 'wait', seconds: 1.2});
  const shots = {game_screen: dir + '/game_screen.png', results: dir + '/results.png'};
  const game = await tree();
  await send({cmd: 'screenshot', path: shots.game_screen});
  await until('the results', async () => {
    const found = await send({cmd: 'find', text: 'NO THANKS'});
    if (found.labels && found.labels.length) {
      const r = found.labels[0].rect;
      await send({cmd: 'tap', x: r.x + r.w / 2, y: r.y + r.h / 2});
    }
    return (await scene()) === 'SceneScores';
  }, gameSeconds + 30);
  await send({cmd: 'wait', seconds: resultsMs / 1000});
  const results = await tree();
  await send({cmd: 'screenshot', path: shots.results});
  await send({cmd: 'quit'});
  return {shots, trees: {game_screen: game, results}};
}

export function findPicture(node, file) {
  if (!node) return null;
  if (node.file === file) return [node.rect.x + node.rect.w / 2, node.rect.y + node.rect.h / 2];
  for (const c of node.children || []) {
    const p = findPicture(c, file);
    if (p) return p;
  }
  return null;
}
