// A loopback proxy between the page and the game server that reads the WebSocket traffic (the
// handshake's target and every text frame, both ways) and can cut every connection from outside the
// page, refusing new ones for a while, as a network drop would.
import net from 'node:net';

// Text frames of a buffer: [messages, rest]. Fragmented messages are not used by either side.
function frames(buf) {
  const out = [];
  let i = 0;
  while (buf.length - i >= 2) {
    const b0 = buf[i], b1 = buf[i + 1];
    let len = b1 & 127, p = i + 2;
    if (len === 126) {
      if (buf.length < p + 2) break;
      len = buf.readUInt16BE(p);
      p += 2;
    } else if (len === 127) {
      if (buf.length < p + 8) break;
      len = Number(buf.readBigUInt64BE(p));
      p += 8;
    }
    let mask = null;
    if (b1 & 128) {
      if (buf.length < p + 4) break;
      mask = buf.subarray(p, p + 4);
      p += 4;
    }
    if (buf.length < p + len) break;
    const payload = Buffer.from(buf.subarray(p, p + len));
    if (mask) for (let k = 0; k < len; k++) payload[k] ^= mask[k & 3];
    if ((b0 & 15) === 1) out.push(payload.toString('utf8'));
    i = p + len;
  }
  return [out, buf.subarray(i)];
}

// One direction of a connection: the HTTP head first, then frames.
function reader(onHead, onMessage) {
  let buf = Buffer.alloc(0), head = true;
  return (chunk) => {
    buf = Buffer.concat([buf, chunk]);
    if (head) {
      const end = buf.indexOf('\r\n\r\n');
      if (end < 0) return;
      onHead(buf.subarray(0, end).toString('latin1'));
      buf = buf.subarray(end + 4);
      head = false;
    }
    const [messages, rest] = frames(buf);
    buf = rest;
    messages.forEach(onMessage);
  };
}

// connections: [{target, up: [client messages], down: [server messages]}], in order of opening.
export async function startProxy(serverPort) {
  const connections = [];
  const open = new Set();
  let refuseUntil = 0;
  const proxy = net.createServer((client) => {
    if (Date.now() < refuseUntil) {
      client.destroy();
      return;
    }
    const c = {target: null, up: [], down: [], closed: false};
    connections.push(c);
    const server = net.connect(serverPort, '127.0.0.1');
    const pair = {client, server};
    open.add(pair);
    client.on('data', reader((h) => { c.target = h.split(' ')[1]; }, (m) => c.up.push(m)));
    client.on('data', (d) => server.write(d));
    server.on('data', reader(() => {}, (m) => c.down.push(m)));
    server.on('data', (d) => client.write(d));
    const end = () => {
      c.closed = true;
      client.destroy();
      server.destroy();
      open.delete(pair);
    };
    client.on('close', end);
    server.on('close', end);
    client.on('error', end);
    server.on('error', end);
  });
  await new Promise((ok) => proxy.listen(0, '127.0.0.1', ok));
  return {
    port: proxy.address().port,
    connections,
    // Ends every connection at once and refuses new ones for refuseMs.
    cut(refuseMs) {
      refuseUntil = Date.now() + refuseMs;
      for (const {client, server} of [...open]) {
        client.destroy();
        server.destroy();
      }
    },
    close: () => new Promise((ok) => { for (const p of open) { p.client.destroy(); p.server.destroy(); } proxy.close(ok); }),
  };
}
