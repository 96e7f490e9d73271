// The show in a real browser (headless Chromium over its DevTools pipe):
//  1. still mode: for a frame inside each of three scenes, the page's pixels
//     (a 320x200 screenshot) equal the native headless PNG of that frame
//     through its palette;
//  2. real time: after a click on "click to start", frames are drawn and the
//     AudioWorklet plays the card for a few seconds, a tap of S downloads
//     capture.tga once, Escape ends the show, and nothing is reported on the console;
//  3. #from=26,0 starts the show there, and a new #from starts it anew there;
//     a bad #from or ?frame is answered as the page loads, in its own words.
// usage: node web_test.mjs PAGE_DIR MORVIK CHROMIUM
// Exit 0 passed, 1 failed, 77 Chromium cannot start here (said on stderr).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser, serveFolder, waitFor } from './cdp.mjs';
import { readPng } from './png.mjs';

const [pageDir, morvik, chromium] = process.argv.slice(2);
// Silent frames (the soft clock: one row every 6 frames) inside the opening
// landscape (order 0), the blob scene (orders 6-9) and the curling landscape
// (orders 19-23).
const stills = [300, 3000, 8400];
let failures = 0;
// A real click (a user gesture, which the browser asks of pages that play sound).
async function clickButton(page, id) {
  const at = await page.evaluate(`(() => { const r = document.getElementById('${id}').getBoundingClientRect();
                                          return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, x: at.x, y: at.y, button: 'left', clickCount: 1 });
}
const fail = (what) => { console.error('FAIL: ' + what); failures++; };

let browser;
try {
  browser = await Browser.launch(chromium, 800, 600);
} catch (error) {
  console.error(`SKIPPED: headless Chromium cannot start here: ${error.message}`);
  process.exit(77);
}
const server = await serveFolder(pageDir);
const work = mkdtempSync(join(tmpdir(), 'morvik-web-test-'));
try {
  // 1. Still frames against the native program's.
  const env = { ...process.env };
  delete env.ULTRASND;
  execFileSync(morvik, ['--headless', '--png', work, '--at', stills.join(','), '--max-frames', String(Math.max(...stills))],
               { env, stdio: ['ignore', 'ignore', 'inherit'] });
  for (const frame of stills) {
    const page = await browser.open(`${server.url}/morvik.html?frame=${frame}`);
    const started = Date.now();
    const title = await waitFor(() => page.evaluate('document.title.startsWith("frame") ? document.title : ""'), 120,
                                `the still of frame ${frame}`);
    const seconds = (Date.now() - started) / 1000;
    if (title !== `frame ${frame}`) fail(`still ${frame}: the title reads "${title}"`);
    const shot = await page.send('Page.captureScreenshot',
                                 { format: 'png', clip: { x: 0, y: 0, width: 320, height: 200, scale: 1 } });
    const web = readPng(Buffer.from(shot.data, 'base64'));
    const native = readPng(readFileSync(join(work, `frame-${String(frame).padStart(5, '0')}.png`)));
    let differ = 0, first = -1;
    for (let i = 0; i < 320 * 200; i++) {
      if (web.rgb.compare(native.rgb, i * 3, i * 3 + 3, i * 3, i * 3 + 3) !== 0) {
        if (first < 0) first = i;
        differ++;
      }
    }
    if (web.width !== 320 || web.height !== 200) fail(`still ${frame}: the screenshot is ${web.width}x${web.height}`);
    else if (differ) {
      const at = (i) => `(${i % 320},${Math.floor(i / 320)})`;
      fail(`still ${frame}: ${differ} pixels differ from the native frame, the first at ${at(first)}: ` +
           `page ${[...web.rgb.subarray(first * 3, first * 3 + 3)]} native ${[...native.rgb.subarray(first * 3, first * 3 + 3)]}`);
    } else {
      console.log(`still ${frame}: all 64000 pixels equal the native frame (${seconds.toFixed(1)} s in the page)`);
    }
    for (const e of page.errors) fail(`still ${frame}: ${e}`);
    await page.close();
  }

  // 2. Real time, with sound.
  const page = await browser.open(`${server.url}/morvik.html`);
  await waitFor(() => page.evaluate('morvikStatus.state === "ready"'), 30, 'the start screen');
  await clickButton(page, 'play');
  await waitFor(() => page.evaluate('morvikStatus.state === "show"'), 30, 'the show to start');
  const progress = (await page.evaluate('document.getElementById("console").textContent')).split('\n').pop();
  if (progress !== 'Evaluating highly complex equations [oooooooooooooo], done.')
    fail(`the console's last line reads "${progress}"`);
  const status = () => page.evaluate('({ ...morvikStatus, audioTime: window.performance.now() })');
  const before = await status();
  await new Promise((r) => setTimeout(r, 4000));
  const after = await status();
  const pictures = after.pictures - before.pictures, audio = after.audioFrames - before.audioFrames;
  console.log(`real time: ${pictures} pictures and ${audio} audio frames (${after.audio}) in 4 s, ` +
              `${after.underruns - before.underruns} underruns`);
  if (after.audio !== 'worklet') fail(`real time: audio runs through "${after.audio}", not an AudioWorklet`);
  if (pictures < 60) fail(`real time: only ${pictures} pictures drawn in 4 s`);
  if (audio < 2 * 44100) fail(`real time: only ${audio} audio frames played in 4 s`);

  const tap = async (key, code, keyCode) => {
    for (const type of ['keyDown', 'keyUp'])
      await page.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode });
  };
  const downloads = [];
  browser.listeners.push((m) => {
    if (m.method === 'Browser.downloadProgress' && m.params.state === 'completed') downloads.push(m.params);
  });
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work, eventsEnabled: true });
  // A press and a release: two captures, as on the PC, where the second replaces
  // the first; the page downloads once.
  await tap('s', 'KeyS', 83);
  await waitFor(async () => downloads.length >= 1, 10, 'S to download capture.tga');
  await new Promise((r) => setTimeout(r, 1000));
  const taps = await page.evaluate('morvikStatus.downloads');
  if (downloads.length !== 1 || taps !== 1) fail(`one tap of S downloaded ${downloads.length} files (the page counts ${taps})`);
  const capture = readFileSync(join(work, 'capture.tga'));
  if (capture.length !== 64786) fail(`capture.tga has ${capture.length} bytes`);
  await tap('Escape', 'Escape', 27);
  await waitFor(() => page.evaluate('morvikStatus.state === "ended"'), 10, 'Escape to end the show');
  const text = await page.evaluate('document.getElementById("ended-text").textContent');
  if (text !== 'The show was ended with Escape.') fail(`after Escape the page says "${text}"`);
  for (const e of page.errors) fail(`real time: ${e}`);
  await page.close();

  // 2b. Where there is no AudioWorklet, a script processor plays the card.
  const old = await browser.open('about:blank');
  await old.send('Page.addScriptToEvaluateOnNewDocument', {
    source: "Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });" });
  await old.send('Page.navigate', { url: `${server.url}/morvik.html` });
  await waitFor(() => old.evaluate('morvikStatus.state === "ready"'), 30, 'the start screen');
  await clickButton(old, 'play');
  await waitFor(() => old.evaluate('morvikStatus.state === "show"'), 30, 'the show to start');
  const heard = await waitFor(() => old.evaluate('morvikStatus.audioFrames > 44100 && morvikStatus.audio'), 10,
                              'the script processor to play a second');
  if (heard !== 'script-processor') fail(`without an AudioWorklet the sound runs through "${heard}"`);
  else console.log('without an AudioWorklet: a script processor plays the card');
  for (const e of old.errors) fail(`script processor: ${e}`);
  await old.close();

  // 3. Starting at a music position, silent: the page says so while it runs
  //    there, and the first picture is that of frame 26 * 64 * 6 (the soft
  //    clock's row 26 * 64).
  const later = await browser.open(`${server.url}/morvik.html#from=26,0`);
  await waitFor(() => later.evaluate('morvikStatus.state === "ready"'), 30, 'the start screen');
  const clicked = Date.now();
  await clickButton(later, 'silent');
  const note = await waitFor(() => later.evaluate('document.getElementById("note-text").textContent'), 30,
                             'the page to say where it starts');
  if (note !== 'Starting at order 26, row 0 \u2026') fail(`#from=26,0: the page says "${note}"`);
  const first = await waitFor(() => later.evaluate('morvikStatus.firstFrame'), 30, 'the show to start at 26,0');
  if (first !== 26 * 64 * 6) fail(`#from=26,0: the first picture is frame ${first}, not ${26 * 64 * 6}`);
  else console.log(`#from=26,0: the first picture is frame ${first}, ${Date.now() - clicked} ms after the click`);
  for (const e of later.errors) fail(`#from=26,0: ${e}`);
  await later.close();
  // A new position in the address starts the show anew there.
  const moved = await browser.open(`${server.url}/morvik.html#from=26,0`);
  await waitFor(() => moved.evaluate('morvikStatus.state === "ready"'), 30, 'the start screen');
  await moved.evaluate('location.hash = "#from=20,0"; true');
  const movedNote = await waitFor(() => moved.evaluate(
    'morvikStatus.state === "ready" && document.getElementById("from-note").textContent'), 30, 'the page to start anew');
  if (movedNote !== 'Starting at order 20, row 0.') fail(`after #from=20,0 the start screen says "${movedNote}"`);
  await clickButton(moved, 'silent');
  const movedFirst = await waitFor(() => moved.evaluate('morvikStatus.firstFrame'), 30, 'the show to start at 20,0');
  if (movedFirst !== 20 * 64 * 6) fail(`after #from=20,0 the first picture is frame ${movedFirst}, not ${20 * 64 * 6}`);
  else console.log(`a new #from=20,0 starts the show anew there (frame ${movedFirst})`);
  for (const e of moved.errors) fail(`a new #from: ${e}`);
  await moved.close();

  // Addresses the page cannot show: said as it loads, with nothing started and
  // the answer on screen (not a black page).
  const refusals = [
    ['#from=99,0', 'This address asks to start at order 99, row 0, but the show ends at order 27, row 60: ' +
                   'start before that, such as #from=26,0.'],
    ['#from=abc', 'This address asks to start at "abc", but #from= takes a music position as ORDER,ROW ' +
                  '(ROW 0 to 63), such as #from=26,0.'],
    ['#from=3,64', 'This address asks to start at "3,64", but #from= takes a music position as ORDER,ROW ' +
                   '(ROW 0 to 63), such as #from=26,0.'],
    ['?frame=abc', 'This address asks for the still of frame "abc", but ?frame= takes a frame number from 1, ' +
                   'such as ?frame=700.'],
    ['?frame=0', 'This address asks for the still of frame "0", but ?frame= takes a frame number from 1, ' +
                 'such as ?frame=700.'],
    ['?frame=20000', 'This address asks for the still of frame 20000, but the show (silent, as its stills are) ' +
                     'ends on frame 10728.'],
  ];
  for (const [address, message] of refusals) {
    const bad = await browser.open(`${server.url}/morvik.html${address}`);
    const said = await waitFor(() => bad.evaluate(
      'morvikStatus.state === "refused" && getComputedStyle(document.getElementById("ended")).display === "flex" && ' +
      'document.getElementById("ended-text").textContent'), 30, `${address} to be refused`);
    if (said !== message) fail(`${address}: the page says "${said}"`);
    const started = await bad.evaluate('morvikStatus.pictures + document.getElementById("console").textContent.length');
    if (started) fail(`${address}: the show started anyway`);
    for (const e of bad.errors) fail(`${address}: ${e}`);
    await bad.close();
  }
  console.log(`bad addresses: ${refusals.length} refused as the page loads`);
} finally {
  server.close();
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
if (failures) process.exit(1);
console.log('web: all checks passed');
