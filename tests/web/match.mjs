// Whole games in the browser against the real game server on loopback, with short games (the
// server's --game-seconds and the page's matching dev-game-seconds): a first visit skips the
// tutorial, enters London from the lobby, is matched with a bot, plays words by dragging through
// their squares and reaches the results; then two pages play each other and see each other's plays.
// Screenshots of the game screen and the results go to GLYPH_WEB_SHOTS, beside the desktop's of a game
// it plays at the same time on a server of its own; both lay the scenes out alike.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { launch, open, startServer, state, tree, shows, until, tap, drag, pictures, pictureDifference, Assets }
  from './page.mjs';
import { desktopMatch } from './desktop.mjs';

const Shots = process.env.GLYPH_WEB_SHOTS || '/tmp/glyph-web-shots';
const GameSeconds = 10;
const Tiles = ['gfx/tile.png', 'gfx/tile_selected.png', 'gfx/tile_start.png', 'gfx/tile_bonus_outline.png'];
const W = 540, H = 960;
const ResultsMs = 1500;  // the results a moment after they open, while the prize counts up
const MaxOffsetPx = 1;   // the browser places the scenes' parts where the desktop does

// A game server of the test's own, with short games; the pages it serves connect back to it.
const servers = [];
async function gameServer(botWait) {
  const server = await startServer(['--bot-wait', String(botWait), '--game-seconds', String(GameSeconds)]);
  servers.push(server);
  return server;
}

const scenes = async (page) => (await state(page)).scenes.join(',');

// From the first screen to the lobby by the tutorial's skip button, then into London.
async function enterLondon(page) {
  await until(page, 'the skip button', async (p) => pictures(await tree(p), ['gfx/skip.png']).length > 0);
  await page.waitForTimeout(500);
  await tap(page, ...pictures(await tree(page), ['gfx/skip.png'])[0]);
  await until(page, 'the lobby', async (p) => (await scenes(p)) === 'SceneRoom');
  await page.waitForTimeout(1500);  // the carousel has come in
  await tap(page, 270, 480);
}

// The game screen's squares in index order once the board has settled.
async function squares(page) {
  await until(page, 'the game screen', async (p) => (await scenes(p)).endsWith('SceneGame'), 20000);
  await until(page, 'the board', async (p) => pictures(await tree(p), Tiles).length === 16);
  await page.waitForTimeout(1200);
  return pictures(await tree(page), Tiles);
}

// Traces the best-scoring words of the board; returns the score the page shows for them.
async function playWords(page, board, count) {
  const words = (await state(page)).game.words.sort((a, b) => b.score - a.score).slice(0, count);
  for (const w of words) {
    await drag(page, w.path.map((i) => board[i]));
    await page.waitForTimeout(150);
  }
  return words;
}

// Through the end: declines an extra-time offer if one comes, and waits for the results.
async function toResults(page) {
  await until(page, 'the results', async (p) => {
    if (await shows(p, 'NO THANKS')) {
      const t = await tree(p);
      const button = findText(t, 'NO THANKS');
      if (button) await tap(p, ...button);
    }
    return (await scenes(p)).endsWith('SceneScores');
  }, GameSeconds * 1000 + 30000);
}

function findText(node, text) {
  if (!node) return null;
  if (node.text === text) return [node.rect.x + node.rect.w / 2, node.rect.y + node.rect.h / 2];
  for (const c of node.children || []) {
    const p = findText(c, text);
    if (p) return p;
  }
  return null;
}

mkdirSync(Shots, {recursive: true});
const env = await launch(['--bot-wait', '0.5', '--game-seconds', String(GameSeconds)]);
try {
  // --- against a bot, beside the desktop's game against a bot of its own server
  {
    let desktop = null;
    if (process.env.GLYPH_RAIDERS) {
      const own = await gameServer(0.5);
      desktop = desktopMatch(process.env.GLYPH_RAIDERS, Assets, W, H, `ws://127.0.0.1:${own.port}/`, GameSeconds,
                             Tiles, ResultsMs);
      desktop.catch(() => {});  // awaited below
    }
    // The page from the server's /play/, connecting back to the server that served it.
    const {page, ctx, log, sockets} = await open(env, {width: W, height: H, query: `dev-game-seconds=${GameSeconds}`});
    await enterLondon(page);
    const board = await squares(page);
    const played = await playWords(page, board, 3);
    await until(page, 'the score of the words', async (p) => (await state(p)).game.found >= played.length);
    const game = (await state(page)).game;
    assert.equal(game.score, played.reduce((sum, w) => sum + w.score, 0));
    assert.ok(game.players.some((p) => p.name.startsWith('Bot_')), JSON.stringify(game.players));
    const gameTree = await tree(page);
    await page.screenshot({path: Shots + '/game_screen.png'});
    // The back key is Escape and the browser's back button: the first opens the pause menu, the
    // second closes it again.
    await page.keyboard.press('Escape');
    await until(page, 'the pause menu', (p) => shows(p, 'GAME PAUSED'));
    await page.evaluate(() => history.back());
    await until(page, 'the pause menu closed', async (p) => !(await shows(p, 'GAME PAUSED')));
    await toResults(page);
    await page.waitForTimeout(ResultsMs);
    const resultsTree = await tree(page);
    await page.screenshot({path: Shots + '/results.png'});
    assert.ok(!log.some((l) => l.startsWith('pageerror')), log.join('\n'));
    assert.deepEqual([...new Set(sockets.map((u) => u.origin))], [`ws://127.0.0.1:${env.server.port}`],
                     'the page connects to the server it came from');
    await ctx.close();
    if (desktop) {
      // The boards, names and scores differ (each game its own), so the pictures are compared by eye
      // (the figure is printed); where the parts stand is compared here.
      const d = await desktop;
      const near = (a, b) => a && b && Math.abs(a[0] - b[0]) <= MaxOffsetPx && Math.abs(a[1] - b[1]) <= MaxOffsetPx;
      const sorted = (t) => pictures(t, Tiles).sort((a, b) => a[1] - b[1] || a[0] - b[0]);
      const [mine, theirs] = [sorted(gameTree), sorted(d.trees.game_screen)];
      assert.equal(mine.length, 16);
      assert.ok(mine.every((p, i) => near(p, theirs[i])), `the squares: ${JSON.stringify(mine)} on the desktop ${JSON.stringify(theirs)}`);
      for (const text of ['Score', 'Position']) {
        const [a, b] = [findText(resultsTree, text), findText(d.trees.results, text)];
        assert.ok(near(a, b), `the results' ${text}: ${a} on the desktop ${b}`);
      }
      for (const scene of ['game_screen', 'results'])
        console.log(`${scene}: browser against desktop (${d.shots[scene]}), mean difference ` +
                    (await pictureDifference(env.browser, `${Shots}/${scene}.png`, d.shots[scene])));
    }
  }
  // --- two pages against each other (no bots)
  {
    const server = await gameServer(-1);
    const query = `dev-game-seconds=${GameSeconds}`;
    const a = await open(env, {query, base: server.url}), b = await open(env, {query, base: server.url});
    await enterLondon(a.page);
    await enterLondon(b.page);
    const [boardA, boardB] = [await squares(a.page), await squares(b.page)];
    const nameOf = async (p) => (await state(p)).game.players;
    assert.equal((await nameOf(a.page)).length, 2);
    assert.deepEqual((await nameOf(a.page)).map((p) => p.name).sort(), (await nameOf(b.page)).map((p) => p.name).sort());
    const [wordA] = await playWords(a.page, boardA, 1);
    // B sees A's play live: the server's o_play for A's word reaches B's page.
    await until(b.page, 'the opponent\'s play', async (p) =>
      (await state(p)).socket.delivered.some((m) => m.startsWith('o_play:') && m.includes('`' + wordA.word + '`')));
    const words = (await state(b.page)).game.words.filter((w) => w.word !== wordA.word);
    await drag(b.page, words[0].path.map((i) => boardB[i]));
    await until(a.page, 'the other play', async (p) =>
      (await state(p)).socket.delivered.some((m) => m.startsWith('o_play:') && m.includes('`' + words[0].word + '`')));
    await Promise.all([toResults(a.page), toResults(b.page)]);
    await a.ctx.close();
    await b.ctx.close();
  }
  console.log('a game against a bot and a game between two pages, to the results: passed');
} finally {
  await env.close();
  for (const s of servers) s.close();
}
