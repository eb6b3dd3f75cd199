// Serves the phone build: static files, the precompressed .gz twin where the browser takes gzip.
// Files named by their content (busline.<hash>.wasm, ...) never change under their name, so they
// may be kept a year; everything else is revalidated on each use. Both carry ETag and
// Last-Modified, so a revalidation of an unchanged file is answered 304 with no body.
// usage: node web/serve.js DIR [HOST] [PORT]
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.css': 'text/css',
};

// What scripts/web.sh names by content: a name, a dot, 16 hex digits, an extension.
const versioned = (file) => /\.[0-9a-f]{16}\.[a-z]+$/.test(path.basename(file));

// `log`, if given, gets {path, status, bytes} for each answered request (bytes: of the body sent).
// The folder served is the server's `root`, which may be changed while it runs (a new build).
function serve(dir, log) {
  const server = http.createServer((req, res) => {
    // A server that is `down` answers nothing, as an unreachable one (a test's offline).
    if (server.down) {
      req.socket.destroy();
      return;
    }
    const root = path.resolve(server.root);
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const answer = (status, headers, bytes) => {
      if (log) log.push({ path: rel, status, bytes });
      res.writeHead(status, headers);
    };
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    // Nothing outside the build folder, whatever the path says.
    if (file !== root && !file.startsWith(root + path.sep)) {
      answer(403, {}, 0);
      res.end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        answer(404, { 'Content-Type': 'text/plain' }, 9);
        res.end('not found');
        return;
      }
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': versioned(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      };
      let send = file, sent = st;
      const gz = file + '.gz';
      let gzst = null;
      try {
        gzst = fs.statSync(gz);
      } catch { /* no twin */ }
      if (gzst && gzst.isFile()) {
        // Both forms vary by what the browser takes, so a cache keeps them apart.
        headers['Vary'] = 'Accept-Encoding';
        if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
          send = gz;
          sent = gzst;
          headers['Content-Encoding'] = 'gzip';
        }
      }
      const etag = `"${sent.size.toString(16)}-${Math.floor(sent.mtimeMs).toString(16)}${send === gz ? '-gz' : ''}"`;
      headers['ETag'] = etag;
      headers['Last-Modified'] = new Date(Math.floor(sent.mtimeMs / 1000) * 1000).toUTCString();
      const match = req.headers['if-none-match'];
      const since = Date.parse(req.headers['if-modified-since'] || '');
      const fresh = match !== undefined
        ? match.split(',').some((t) => t.trim() === etag || t.trim() === 'W/' + etag || t.trim() === '*')
        : !Number.isNaN(since) && Math.floor(sent.mtimeMs / 1000) * 1000 <= since;
      if (fresh && (req.method === 'GET' || req.method === 'HEAD')) {
        answer(304, headers, 0);
        res.end();
        return;
      }
      headers['Content-Length'] = sent.size;
      answer(200, headers, req.method === 'HEAD' ? 0 : sent.size);
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(send).pipe(res);
    });
  });
  server.root = dir;
  return server;
}

module.exports = { serve, versioned };
if (require.main === module) {
  const dir = process.argv[2] || '.', host = process.argv[3] || '127.0.0.1', port = Number(process.argv[4] || 8080);
  serve(dir).listen(port, host, () => console.log(`serving ${path.resolve(dir)} at http://${host}:${port}/`));
}
