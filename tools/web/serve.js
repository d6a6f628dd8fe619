#!/usr/bin/env node
// Serves a folder on 127.0.0.1, compressed (brotli or gzip) and with the cache headers a web host
// would send.
// Usage: serve.js DIR [PORT]          serves until stopped (PORT 0 or none: any free port);
//                                     prints "serving URL" once ready
//        serve.js DIR -- COMMAND...   serves on a free port while COMMAND runs, "@URL@" in its
//                                     arguments replaced by the address; exits as COMMAND does
// In a script: const {serve} = require('.../serve.js'); const s = await serve(DIR); s.url;
// s.close() (every connection dropped at once, as if the host went away).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const os = require('os');
const zlib = require('zlib');
const {spawn} = require('child_process');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
const hashed = /\.[0-9a-f]{10}\.(js|wasm|data)$/;

// Resolves once the server listens, to {url, close()}.
function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const packed = new Map();  // "coding:path" -> {mtime, body}
  const server = http.createServer((req, res) => respond(root, packed, req, res));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close() {
        server.close();
        server.closeAllConnections();
      },
    }));
  });
}

function respond(root, packed, req, res) {
  let rel;
  try {
    rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.join(root, path.normalize(rel));
  if (!file.startsWith(root + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) {
      res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      // A file named by its content never changes: a browser keeps it without asking again.
      // Anything else (the page, the service worker, the manifest) is asked for each time.
      'Cache-Control': hashed.test(file) ? 'max-age=31536000, immutable' : 'no-cache',
      'Last-Modified': st.mtime.toUTCString(),
    };
    if (req.headers['if-modified-since'] &&
        new Date(req.headers['if-modified-since']) >= new Date(st.mtime.toUTCString())) {
      res.writeHead(304, headers).end();
      return;
    }
    // Brotli where the browser takes it (any browser of these years; a web host sends a
    // build's FILE.br as it is), else gzip; never for pictures that are compressed already.
    const accepts = req.headers['accept-encoding'] || '';
    const coding = file.endsWith('.png') ? '' : /\bbr\b/.test(accepts) ? 'br' :
                   /\bgzip\b/.test(accepts) ? 'gzip' : '';
    headers['Vary'] = 'Accept-Encoding';
    if (!coding) {
      headers['Content-Length'] = st.size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') return res.end();
      fs.createReadStream(file).pipe(res);
      return;
    }
    const key = coding + ':' + file;
    let cached = packed.get(key);
    if (!cached || cached.mtime !== st.mtimeMs) {
      // A file compressed at build time (FILE.br, FILE.gz, no older than FILE) is sent as it is.
      let body;
      try {
        const built = file + (coding === 'br' ? '.br' : '.gz');
        if (fs.statSync(built).mtimeMs >= st.mtimeMs) body = fs.readFileSync(built);
      } catch {
      }
      if (!body) {
        const raw = fs.readFileSync(file);
        body = coding === 'br' ?
            zlib.brotliCompressSync(raw, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11}}) :
            zlib.gzipSync(raw, {level: 9});
      }
      cached = {mtime: st.mtimeMs, body};
      packed.set(key, cached);
    }
    headers['Content-Encoding'] = coding;
    headers['Content-Length'] = cached.body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : cached.body);
  });
}

// Runs `command` while `dir` is served; the server stops when it ends, and a signal that stops
// this process stops the command first.
async function serveWhile(dir, command) {
  const server = await serve(dir);
  const child = spawn(command[0], command.slice(1).map((a) => a.replaceAll('@URL@', server.url)),
                      {stdio: 'inherit'});
  for (const name of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(name, () => child.kill(name));
  const [code, signal] = await new Promise((resolve) => {
    child.on('error', (err) => {
      console.error(`serve.js: cannot run ${command[0]}: ${err.message}`);
      resolve([127, null]);
    });
    child.on('exit', (c, s) => resolve([c, s]));
  });
  server.close();
  process.exit(signal ? 128 + os.constants.signals[signal] : code);
}

if (require.main === module) {
  const args = process.argv.slice(2);
  const dashes = args.indexOf('--');
  const dir = dashes === 0 ? '.' : args[0] || '.';
  const started = dashes >= 0 && dashes < args.length - 1 ?
      serveWhile(dir, args.slice(dashes + 1)) :
      serve(dir, Number(args[1] || 0)).then((s) => console.log(`serving ${s.url}`));
  started.catch((err) => {
    console.error(`serve.js: ${err.message}`);
    process.exit(1);
  });
}

module.exports = {serve};
