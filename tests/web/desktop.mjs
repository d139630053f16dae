// The desktop's pictures of the same scenes, for comparison: glyph-raiders in driver mode, headless,
// at the browser test's size.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const Env = {...process.env, MESA_GLES_VERSION_OVERRIDE: '2.0', ALSOFT_DRIVERS: 'null'};

// The tutorial's first step and the lobby after skipping the rest, as glyph-raiders draws them in
// driver mode; returns the PNGs' paths.
export async function desktopShots(bin, assets, width, height) {
  const dir = mkdtempSync(path.join(tmpdir(), 'glyph-web-desktop-'));
  const child = spawn(bin, ['--driver', '--headless', '--manual-clock', '--fake-host', '--size', `${width}x${height}`,
                            '--data-dir', dir + '/data', '--assets', assets], {env: Env, stdio: ['pipe', 'pipe', 'ignore']});
  const lines = readline.createInterface({input: child.stdout});
  const answers = lines[Symbol.asyncIterator]();
  const send = async (cmd) => {
    child.stdin.write(JSON.stringify(cmd) + '\n');
    return JSON.parse((await answers.next()).value);
  };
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

export function findPicture(node, file) {
  if (!node) return null;
  if (node.file === file) return [node.rect.x + node.rect.w / 2, node.rect.y + node.rect.h / 2];
  for (const c of node.children || []) {
    const p = findPicture(c, file);
    if (p) return p;
  }
  return null;
}
