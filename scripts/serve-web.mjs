// Serves the built page over HTTP on 127.0.0.1 only: for a local look
// (scripts/web.sh) and for the browser tests (tests/web/).
//   node scripts/serve-web.mjs DIR PORT
// Only the page's own files are served: the files directly in DIR with the
// page's types (morvik.html, morvik.js, morvik.wasm). Nothing in a folder
// below it (build-web/host and build-web/wasm are build trees, with local
// paths in them), no folder listing, and no symbolic link that leads out of DIR.
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { join, extname, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// The real file for a request's path, or null when it is not one of the page's.
async function pageFile(root, path) {
  const name = path.slice(1);
  if (!/^[A-Za-z0-9_-][A-Za-z0-9._-]*$/.test(name) || !(extname(name) in types)) return null;
  try {
    const real = await realpath(join(root, name));
    if (!real.startsWith(root + sep) || real.slice(root.length + 1).includes(sep)) return null;
    return (await stat(real)).isFile() ? real : null;
  } catch {
    return null;
  }
}

// Serves `dir` on 127.0.0.1 at `port` (0: a free one); resolves to { url, close }.
export async function serveFolder(dir, port = 0) {
  const root = await realpath(dir);
  const server = createServer(async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.includes('..') || path.includes('\0')) { res.writeHead(400).end(); return; }
    if (path === '/') path = '/morvik.html';
    const file = await pageFile(root, path);
    if (!file) { res.writeHead(404).end(); return; }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () =>
      resolve({ url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() }));
  });
}

if (import.meta.url === pathToFileURL(resolve(process.argv[1] || '')).href) {
  const [dir, port] = process.argv.slice(2);
  const wanted = Number(port) || 8016;
  try {
    await readFile(join(dir || '.', 'morvik.html'));
  } catch {
    console.error(`serve-web: ${dir}/morvik.html is missing; build the page first (scripts/web.sh --build-only)`);
    process.exit(1);
  }
  try {
    const { url } = await serveFolder(dir, wanted);
    console.log(`Serving ${dir} on ${url}/morvik.html (Ctrl+C ends it)`);
  } catch (e) {
    const why = e.code === 'EADDRINUSE' ? 'is already in use' : `cannot be opened (${e.message})`;
    console.error(`serve-web: port ${wanted} on 127.0.0.1 ${why}; choose another with MORVIK_WEB_PORT=N`);
    process.exit(1);
  }
}
