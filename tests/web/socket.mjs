// The browser's socket service against the real game server, through a proxy that reads the traffic
// and cuts it: the session secret in the handshake (made once, kept across a reload, never in the
// page's log), the server's messages handed to the library in order, the join request first on every
// connection, a drop reopened by the page with the messages sent meanwhile delivered after the join,
// and leaving the room closing the connection for good; a drop longer than the give-up drops the kept
// messages and stops reopening until the next connect; a page that came over https:// connects back
// over wss://. The rules are the desktop socket service's.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launch, open, startServer, state, prefs, until } from './page.mjs';
import { startProxy } from './proxy.mjs';

// A certificate of its own for 127.0.0.1, made by the openssl program; [cert, key].
function certificate() {
  const dir = mkdtempSync(path.join(tmpdir(), 'glyph-web-tls-'));
  const [cert, key] = [dir + '/cert.pem', dir + '/key.pem'];
  const made = spawnSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                                     '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1']);
  if (made.status !== 0) throw new Error('openssl failed: ' + made.stderr);
  return [cert, key];
}

const call = (page, name, ...args) =>
  page.evaluate(([n, a]) => Module.ccall(n, 'number', a.map(() => 'string'), a), [name, args]);
const socket = async (page) => (await state(page)).socket;

// The page comes from the server's /play/; its socket goes through the proxy (the server= option).
const env = await launch(['--bot-wait', '0.3']);
const server = env.server;
const proxy = await startProxy(server.port);
const servers = [];
try {
  const query = `server=ws://127.0.0.1:${proxy.port}/`;
  const {page, ctx, log} = await open(env, {query});

  // Plain ws:// (which would carry the secret in the clear) is for this machine only.
  for (const [url, usable] of [['ws://127.0.0.1:9/', 1], ['ws://localhost/', 1], ['ws://[::1]:80/', 1],
                               ['ws://127.8.0.1/', 1], ['wss://example.org/', 1], ['ws://example.org/', 0],
                               ['ws://10.0.0.1:80/', 0], ['ws://127.0.0.1.example.org/', 0],
                               ['ws://user@localhost/', 0], ['ws://127.0.0.300/', 0], ['ws://localhost:99999/', 0],
                               ['http://127.0.0.1/', 0]])
    assert.equal(await call(page, 'glyph_dev_server_usable', url), usable, url);

  // Entering a room connects; the greeting is the library's first message and its answer the join.
  await call(page, 'glyph_dev_enter_room', '1', 'Tester');
  await until(page, 'the join request', () => proxy.connections[0] && proxy.connections[0].up.length >= 1);
  const first = proxy.connections[0];
  const secret = (first.target.match(/^\/\?session=([0-9a-f]{32})$/) || [])[1];
  assert.ok(secret, 'the handshake carries a 128-bit session secret: ' + first.target);
  assert.match(first.down[0], /^connected:/);
  assert.match(first.up[0], /^1`join_room`/);
  // With a bot: joined_room, o_join and o_start follow the greeting, each handed over on its own.
  await until(page, 'the server\'s answers', async (p) => first.down.length >= 4 &&
                                                          (await socket(p)).delivered.length === first.down.length);
  assert.deepEqual((await socket(page)).delivered, first.down);
  assert.equal((await socket(page)).hasConnected, true);

  // A drop while wanted: the page reopens, sends its join first, then what was sent during the drop.
  proxy.cut(1500);
  await until(page, 'the drop', () => first.closed);
  await page.waitForTimeout(200);  // the page has seen it
  await call(page, 'glyph_dev_send', '1`kept_one');
  await call(page, 'glyph_dev_send', '1`kept_two');
  await until(page, 'the reopened connection', () => proxy.connections.length >= 2 &&
                                                     proxy.connections.at(-1).up.length >= 3, 20000);
  const again = proxy.connections.at(-1);
  assert.equal(again.target, first.target, 'the same session secret on the new connection');
  assert.match(again.up[0], /^1`join_room`/);
  assert.deepEqual(again.up.slice(1, 3), ['1`kept_one', '1`kept_two']);

  // Leaving the room closes the connection; nothing reopens it.
  const before = proxy.connections.length;
  await call(page, 'glyph_dev_leave_room');
  await until(page, 'the close', () => proxy.connections.at(-1).closed);
  await page.waitForTimeout(1500);
  assert.equal(proxy.connections.length, before);

  // The secret is the install's: kept across a reload, masked in the preferences, never logged.
  assert.equal((await prefs(page))['host.session_secret'], '(set)');
  await page.reload();
  await page.waitForFunction(() => window.GlyphPage && GlyphPage.startedAt > 0);
  await call(page, 'glyph_dev_enter_room', '1', 'Tester');
  await until(page, 'the connection after the reload', () => proxy.connections.length > before &&
                                                              proxy.connections.at(-1).target);
  assert.equal(proxy.connections.at(-1).target, first.target);
  // The browser's own report of a refused connection names the address; the game never logs it.
  const own = log.filter((l) => !l.startsWith('WebSocket connection to '));
  assert.ok(!own.some((l) => l.includes(secret)), 'the secret is not in the page\'s log');
  assert.ok(!server.log.some((l) => l.includes(secret)), 'the secret is not in the server\'s log');
  await ctx.close();

  // The give-up (a page setting, short here): a drop longer than the window drops what was kept,
  // logged, and stops the reopening; the next connect works and sends none of it.
  const Window = 2, RefuseMs = 3000, BackoffMaxMs = 4000;
  const short = await open(env, {query: query + `&dev-reconnect-window=${Window}`});
  const count = proxy.connections.length;
  await call(short.page, 'glyph_dev_enter_room', '1', 'Patient');
  await until(short.page, 'the join request', () => proxy.connections.length > count &&
                                                    proxy.connections.at(-1).up.length >= 1);
  const cutAt = Date.now();
  proxy.cut(RefuseMs);
  await until(short.page, 'the drop', () => proxy.connections.at(-1).closed);
  await short.page.waitForTimeout(200);
  await call(short.page, 'glyph_dev_send', '1`lost_one');
  await call(short.page, 'glyph_dev_send', '1`lost_two');
  const gaveUp = `socket no connection for ${Window} s: 2 kept messages dropped`;
  await until(short.page, 'the give-up', () => short.log.some((l) => l.includes(gaveUp)), 10000);
  assert.ok(Date.now() - cutAt >= Window * 1000, 'not before the window ended');
  assert.ok(short.log.some((l) => l.includes('stopped reopening until the next connect')));
  // Once the proxy takes connections again, a page still reopening would be back within the longest wait.
  const afterCut = proxy.connections.length;
  await short.page.waitForTimeout(Math.max(0, cutAt + RefuseMs + BackoffMaxMs + 500 - Date.now()));
  assert.equal(proxy.connections.length, afterCut, 'nothing reopens after the give-up');
  // The library is told through its callback, and no longer counts itself connected.
  await until(short.page, 'the library told of the give-up', async (p) => {
    const s = await socket(p);
    return s.delivered.some((m) => m.startsWith('disconnected:lost`')) && !s.hasConnected;
  });
  // It leaves, then enters again.
  await call(short.page, 'glyph_dev_leave_room');
  await call(short.page, 'glyph_dev_enter_room', '1', 'Patient');
  await until(short.page, 'the connection after the give-up', () => proxy.connections.length > afterCut &&
                                                                   proxy.connections.at(-1).down.length >= 2);
  await short.page.waitForTimeout(500);
  const fresh = proxy.connections.at(-1);
  assert.match(fresh.up[0], /^1`join_room`/);
  assert.ok(!fresh.up.some((m) => m.includes('lost_')), 'the dropped messages stay dropped: ' + fresh.up);
  await short.ctx.close();

  // A page that came over https:// connects back over wss:// to the same host and port.
  const [cert, key] = certificate();
  const tls = await startServer(['--bot-wait', '0.3', '--tls-cert', cert, '--tls-key', key]);
  servers.push(tls);
  const secure = await open(env, {base: tls.url, contextOptions: {ignoreHTTPSErrors: true}});
  await call(secure.page, 'glyph_dev_enter_room', '1', 'Secure');
  await until(secure.page, 'the greeting over wss://', async (p) =>
    (await socket(p)).delivered.some((m) => m.startsWith('connected:')));
  assert.deepEqual([...new Set(secure.sockets.map((u) => u.origin))], [`wss://127.0.0.1:${tls.port}`]);
  await secure.ctx.close();
  console.log('socket service: secret, order, reconnect with the kept messages, close, give-up, wss:// back: passed');
} finally {
  await env.close();
  await proxy.close();
  for (const s of servers) s.close();
}
