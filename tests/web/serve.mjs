// A small static server for the browser tests: the build's site folder on a free loopback port,
// with the content types a page needs. Paths are confined to the folder.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.jpg': 'image/jpeg', '.ogg': 'audio/ogg',
  '.tsv': 'text/plain', '.json': 'application/json',
};

// Resolves to {url, close, requests}; requests lists every path asked for, in order.
export async function serve(root, port = 0) {
  const base = path.resolve(root);
  const requests = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(base, '.' + rel);
    requests.push(rel);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      res.writeHead(200, {'Content-Type': Types[path.extname(file)] || 'application/octet-stream',
                          'Content-Length': body.length, 'Cache-Control': 'no-cache'});
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(port, '127.0.0.1', ok));
  return {url: `http://127.0.0.1:${server.address().port}/`, requests, close: () => new Promise((ok) => server.close(ok))};
}

// As a program: node serve.mjs DIR [PORT] serves DIR until stopped.
if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const s = await serve(dir, Number(port || 0));
  console.log(`serving ${dir} at ${s.url}`);
}
