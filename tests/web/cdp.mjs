// A headless Chromium driven over its DevTools protocol through a pipe (file
// descriptors 3 and 4, messages ending in a NUL byte): no port to open, no
// package to install. The pages come from scripts/serve-web.mjs on 127.0.0.1.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export { serveFolder } from '../../scripts/serve-web.mjs';

export class Browser {
  // Starts Chromium; throws with its own words if it cannot start.
  static async launch(executable, width, height) {
    const profile = await mkdtemp(join(tmpdir(), 'morvik-chromium-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', '--no-first-run', '--no-default-browser-check',
      '--disable-gpu', '--disable-dev-shm-usage', '--force-color-profile=srgb', '--force-device-scale-factor=1',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      `--window-size=${width},${height}`, `--user-data-dir=${profile}`, 'about:blank',
    ];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');  // root has no user namespace sandbox
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.started;
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = '';
    child.stderr.on('data', (d) => { this.stderr += d; });
    let buffer = '';
    child.stdio[4].on('data', (data) => {
      buffer += data.toString();
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id && this.pending.has(message.id)) {
          const { resolve, reject } = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) reject(new Error(message.error.message));
          else resolve(message.result);
        } else if (message.method) {
          for (const l of this.listeners) l(message);
        }
      }
    });
    this.started = new Promise((resolve, reject) => {
      child.on('error', reject);
      child.on('exit', (code) => {
        for (const { reject: r } of this.pending.values()) r(new Error('chromium exited'));
        reject(new Error(`chromium exited (${code}): ${this.stderr.trim().split('\n').slice(-3).join(' / ')}`));
      });
      this.send('Browser.getVersion').then(resolve, reject);
    });
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // A new tab at `url`, with its console errors and exceptions collected.
  async open(url) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = {
      errors: [],
      send: (method, params) => this.send(method, params, sessionId),
      evaluate: async (expression) => {
        const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, sessionId);
        if (r.exceptionDetails) throw new Error(r.exceptionDetails.text);
        return r.result.value;
      },
      close: () => this.send('Target.closeTarget', { targetId }),
    };
    this.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled' && (m.params.type === 'error' || m.params.type === 'assert'))
        page.errors.push('console: ' + m.params.args.map((a) => a.value ?? a.description).join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        page.errors.push('exception: ' + (m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
      if (m.method === 'Log.entryAdded' && m.params.entry.level === 'error')
        page.errors.push('log: ' + m.params.entry.text + (m.params.entry.url ? ' ' + m.params.entry.url : ''));
    });
    await page.send('Runtime.enable');
    await page.send('Log.enable');
    await page.send('Page.enable');
    await page.send('Page.navigate', { url });
    return page;
  }

  async close() {
    const exited = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill();
    await exited;
    await rm(this.profile, { recursive: true, force: true, maxRetries: 5 });
  }
}

// Waits until `probe()` gives a truthy value (a probe that throws, say on a
// page still loading, counts as not yet); throws after `seconds`.
export async function waitFor(probe, seconds, what) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe().catch(() => false);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
