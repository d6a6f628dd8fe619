#!/usr/bin/env node
// Serves a folder on 127.0.0.1, compressed and with the cache headers a web host would send.
// Usage: serve.js DIR [PORT]   (PORT 0 or none: any free port). Prints "serving URL" once ready.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 0);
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
const gzipCache = new Map();  // path -> {mtime, body}

const server = http.createServer((req, res) => {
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
    const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && !file.endsWith('.png');
    if (!gzip) {
      headers['Content-Length'] = st.size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') return res.end();
      fs.createReadStream(file).pipe(res);
      return;
    }
    let cached = gzipCache.get(file);
    if (!cached || cached.mtime !== st.mtimeMs) {
      // A file compressed at build time (FILE.gz, no older than FILE) is sent as it is.
      let body;
      try {
        if (fs.statSync(file + '.gz').mtimeMs >= st.mtimeMs) body = fs.readFileSync(file + '.gz');
      } catch {
      }
      cached = {mtime: st.mtimeMs, body: body || zlib.gzipSync(fs.readFileSync(file), {level: 9})};
      gzipCache.set(file, cached);
    }
    headers['Content-Encoding'] = 'gzip';
    headers['Content-Length'] = cached.body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : cached.body);
  });
});

server.listen(port, '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
