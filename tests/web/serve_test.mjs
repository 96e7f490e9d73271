// The page server serves the page's own files and nothing else: not the build
// trees beside them, not a folder, not a link that leads out of its folder.
//   node tests/web/serve_test.mjs
import { mkdtemp, mkdir, writeFile, symlink, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveFolder } from '../../scripts/serve-web.mjs';

const dir = await mkdtemp(join(tmpdir(), 'morvik-serve-'));
const outside = await mkdtemp(join(tmpdir(), 'morvik-secret-'));
await writeFile(join(dir, 'morvik.html'), '<p>page</p>');
await writeFile(join(dir, 'morvik.js'), 'script');
await mkdir(join(dir, 'host'));
await writeFile(join(dir, 'host', 'CMakeCache.txt'), 'CMAKE_HOME_DIRECTORY=/home/someone/morvik');
await writeFile(join(dir, 'host', 'morvik.js'), 'a build tree\'s copy');
await writeFile(join(outside, 'secret.js'), 'secret');
await symlink(join(outside, 'secret.js'), join(dir, 'planted.js'));
await symlink(outside, join(dir, 'out'));
await symlink('morvik.js', join(dir, 'alias.js'));  // a link that stays in the folder

const cases = [
  ['/', 200, '<p>page</p>'],
  ['/morvik.html', 200, '<p>page</p>'],
  ['/morvik.js', 200, 'script'],
  ['/alias.js', 200, 'script'],
  ['/planted.js', 404],
  ['/out/secret.js', 404],
  ['/host/CMakeCache.txt', 404],
  ['/host/morvik.js', 404],
  ['/host/', 404],
  ['/host', 404],
  ['/morvik.html%00', 400],
];
const server = await serveFolder(dir);
let failed = 0;
try {
  for (const [path, status, body] of cases) {
    const res = await fetch(server.url + path);
    const text = await res.text();
    if (res.status !== status || (body !== undefined && text !== body)) {
      console.error(`FAIL ${path}: ${res.status} ${JSON.stringify(text.slice(0, 60))}, wanted ${status}`);
      failed++;
    }
  }
} finally {
  server.close();
  await rm(dir, { recursive: true });
  await rm(outside, { recursive: true });
}
console.log(failed ? `${failed} of ${cases.length} cases failed` : `all ${cases.length} cases pass`);
process.exit(failed ? 1 : 0);
