// A small DevTools-protocol client for the browser test: Debian's Chromium, headless, on a
// profile folder of its own, driven over its debugging socket (Node's WebSocket).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { request as httpRequest } from 'node:http';

export async function launchChromium({ binary = 'chromium', width = 1280, height = 720 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'cellbreak-chromium-'));
  const args = [
    '--headless=new', `--user-data-dir=${profile}`, '--remote-debugging-port=0',
    '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // WebGL 2 without a GPU: ANGLE on SwiftShader, Chromium's own software renderer.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required', `--window-size=${width},${height}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  args.push('about:blank');
  // A process group of its own, so that closing ends Chromium's helpers with it.
  const proc = spawn(binary, args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let log = '';
  const wsUrl = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('chromium did not start:\n' + log)), 30000);
    proc.stderr.on('data', (chunk) => {
      log += chunk;
      const m = log.match(/DevTools listening on (ws:\/\/\S+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`chromium exited (${code}):\n${log}`)); });
  });
  const port = new URL(wsUrl).port;
  const browser = {
    proc, profile, port,
    async page() {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      const target = list.find((t) => t.type === 'page');
      return connect(target.webSocketDebuggerUrl);
    },
    async close() {
      const exited = new Promise((r) => { if (proc.exitCode !== null) r(); else proc.on('exit', r); });
      try { process.kill(-proc.pid, 'SIGTERM'); } catch { /* already gone */ }
      await exited;
      await new Promise((r) => setTimeout(r, 200));  // the helpers letting go of the profile
      try {
        rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch (e) {
        console.error(`note: the browser profile ${profile} stays behind (${e.code})`);
      }
    },
  };
  return browser;
}

// Node 22 has WebSocket built in, Node 20 behind --experimental-websocket, Debian's Node 18 not
// at all: there a small client of its own speaks the protocol (text frames, masked as a client
// must; pings answered) over the upgraded HTTP connection.
function openSocket(url) {
  if (typeof WebSocket === 'function') {
    const ws = new WebSocket(url);
    return new Promise((resolve, reject) => { ws.onopen = () => resolve(ws); ws.onerror = reject; });
  }
  return new Promise((resolve, reject) => {
    const key = randomBytes(16).toString('base64');
    const req = httpRequest(url.replace(/^ws:/, 'http:'), {
      headers: { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
                 'Sec-WebSocket-Key': key },
    });
    req.on('error', reject);
    req.on('response', (res) => reject(new Error(`no WebSocket upgrade (HTTP ${res.statusCode})`)));
    req.on('upgrade', (res, socket, head) => {
      const ws = { onmessage: null, onclose: null };
      let buffer = head, message = [];
      const frame = (opcode, payload) => {
        const n = payload.length;
        const header = n < 126 ? Buffer.from([0x80 | opcode, 0x80 | n])
          : n < 65536 ? Buffer.from([0x80 | opcode, 0x80 | 126, n >> 8, n & 255])
          : Buffer.concat([Buffer.from([0x80 | opcode, 0x80 | 127]), (() => { const b = Buffer.alloc(8); b.writeBigUInt64BE(BigInt(n)); return b; })()]);
        const mask = randomBytes(4);
        const body = Buffer.from(payload);
        for (let i = 0; i < body.length; ++i) body[i] ^= mask[i & 3];
        socket.write(Buffer.concat([header, mask, body]));
      };
      ws.send = (text) => frame(1, Buffer.from(text));
      ws.close = () => { frame(8, Buffer.alloc(0)); socket.end(); };
      socket.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        for (;;) {
          if (buffer.length < 2) return;
          const fin = buffer[0] & 0x80, opcode = buffer[0] & 15;
          let n = buffer[1] & 127, at = 2;
          if (n === 126) { if (buffer.length < 4) return; n = buffer.readUInt16BE(2); at = 4; }
          else if (n === 127) { if (buffer.length < 10) return; n = Number(buffer.readBigUInt64BE(2)); at = 10; }
          if (buffer.length < at + n) return;
          const payload = buffer.subarray(at, at + n);
          buffer = buffer.subarray(at + n);
          if (opcode === 9) { frame(10, payload); continue; }
          if (opcode === 8) { socket.end(); continue; }
          if (opcode === 1 || opcode === 0) {
            message.push(payload);
            if (fin) {
              const data = Buffer.concat(message).toString('utf8');
              message = [];
              if (ws.onmessage) ws.onmessage({ data });
            }
          }
        }
      });
      resolve(ws);
    });
    req.end();
  });
}

async function connect(url) {
  const ws = await openSocket(url);
  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  ws.onmessage = (event) => {
    const msg = JSON.parse(event.data);
    if (msg.id && pending.has(msg.id)) {
      const { resolve, reject } = pending.get(msg.id);
      pending.delete(msg.id);
      if (msg.error) reject(new Error(`${msg.error.message} (${msg.error.code})`));
      else resolve(msg.result);
    } else if (msg.method) {
      for (const l of listeners) l(msg.method, msg.params);
    }
  };
  const page = {
    send(method, params = {}) {
      const id = nextId++;
      ws.send(JSON.stringify({ id, method, params }));
      return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
    },
    on(fn) { listeners.push(fn); },
    async evaluate(expression) {
      const r = await page.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
      return r.result.value;
    },
    // Polls `expression` until it is truthy; its last value, or an error after `ms`.
    async waitFor(expression, ms, what) {
      const until = Date.now() + ms;
      for (;;) {
        const v = await page.evaluate(expression).catch(() => undefined);
        if (v) return v;
        if (Date.now() > until) throw new Error(`timed out after ${ms} ms waiting for ${what ?? expression}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    close() { ws.close(); },
  };
  return page;
}
