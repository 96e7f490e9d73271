// The page's side of the browser back end (linked after the program as its
// post-js): the start screen, the console, the canvas, the keys, Web Audio and
// downloads. The program calls in through `morvikPage` (platform/web/*.cpp) and
// the page calls the program's `_main` (through callMain) and `_webRenderAudio`.
//
// Addresses: morvik.html plays the show after a click; #from=ORDER,ROW starts
// it at that music position; ?frame=N is the still mode (silent, virtual time,
// frame N alone at the top left, document.title "frame N"), for tests and links.
// Both are checked as the page loads: a bad one is answered in the page's own
// words instead of a start. A new #from reloads the page at that position.
// window.morvikStatus tells tests how the page is doing.
var morvikPage = (function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const query = new URLSearchParams(location.search);
  const hash = new URLSearchParams(location.hash.slice(1));
  const stillFrame = query.get('frame');
  const from = hash.get('from');

  // state: loading, ready (the start screen), starting, show, ended, still, error, or
  // refused (the address asks for what the page cannot show);
  // frame, firstFrame: the show's frame number of the last and of the first picture drawn.
  const status = { state: 'loading', pictures: 0, frame: 0, firstFrame: 0, audio: 'none', audioFrames: 0, underruns: 0,
                   downloads: 0 };
  window.morvikStatus = status;

  const canvas = $('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(320, 200);

  // Keys: scan codes of the PC keyboard, bit 7 set on release; the program
  // takes them when it next looks (every frame, and during start-up).
  const keys = [];
  const scanCodes = { Escape: 0x01, KeyS: 0x1f };
  function onKey(event) {
    if (event.code === 'F11') {
      event.preventDefault();
      if (event.type === 'keydown' && !event.repeat) toggleFullscreen();
      return;
    }
    const code = scanCodes[event.code];
    if (code === undefined || (status.state !== 'starting' && status.state !== 'show')) return;
    event.preventDefault();
    // Departure: a held key acts once on the way down and once on the way up; the
    // PC's key repeat would download a capture.tga for every repeat of a held S.
    if (event.repeat) return;
    keys.push(event.type === 'keyup' ? code | 0x80 : code);
  }
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  $('fullscreen').addEventListener('click', toggleFullscreen);
  let pointerTimer = 0;
  window.addEventListener('mousemove', () => {
    document.body.classList.add('pointer');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => document.body.classList.remove('pointer'), 2000);
  });

  // Sound: the card's samples at 44100 Hz, rendered by the program as they are
  // needed and queued a little ahead of what the output has played.
  const chunkFrames = 512;
  const queueAhead = 1536;  // 35 ms: what the picture runs ahead of the sound at most
  let audioContext = null, output = null, audioOn = false, framesSent = 0;

  const workletSource = `
    class MorvikOutput extends AudioWorkletProcessor {
      constructor() {
        super();
        this.queue = []; this.head = 0; this.played = 0; this.underruns = 0; this.sinceReport = 0; this.stopped = false;
        this.port.onmessage = (e) => { if (e.data === 'stop') this.stopped = true; else this.queue.push(e.data); };
      }
      process(inputs, outputs) {
        const out = outputs[0], left = out[0], right = out[1] || out[0], n = left.length;
        let i = 0;
        while (i < n && this.queue.length) {
          const chunk = this.queue[0], frames = chunk.length >> 1;
          const take = Math.min(n - i, frames - this.head);
          left.set(chunk.subarray(this.head, this.head + take), i);
          right.set(chunk.subarray(frames + this.head, frames + this.head + take), i);
          i += take; this.head += take;
          if (this.head === frames) { this.queue.shift(); this.head = 0; }
        }
        if (i < n) { left.fill(0, i); right.fill(0, i); if (this.played > 0 && !this.stopped) this.underruns++; }
        this.played += i; this.sinceReport += n;
        if (this.sinceReport >= 512) {
          this.sinceReport = 0;
          this.port.postMessage({ played: this.played, underruns: this.underruns });
        }
        return !this.stopped;
      }
    }
    registerProcessor('morvik-output', MorvikOutput);`;

  async function openAudio() {
    audioContext = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
    if (audioContext.audioWorklet) {
      const url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
      await audioContext.audioWorklet.addModule(url);
      URL.revokeObjectURL(url);
      output = new AudioWorkletNode(audioContext, 'morvik-output', { numberOfInputs: 0, outputChannelCount: [2] });
      output.port.onmessage = (e) => {
        status.audioFrames = e.data.played;
        status.underruns = e.data.underruns;
        pumpAudio();
      };
      status.audio = 'worklet';
    } else {
      // No AudioWorklet: a script processor, which runs the card right in its callback.
      output = audioContext.createScriptProcessor(2048, 0, 2);
      output.onaudioprocess = (e) => {
        const buffer = e.outputBuffer, n = buffer.length;
        if (!audioOn) { buffer.getChannelData(0).fill(0); buffer.getChannelData(1).fill(0); return; }
        const p = Module._webRenderAudio(n) >> 2;
        buffer.getChannelData(0).set(HEAPF32.subarray(p, p + n));
        buffer.getChannelData(1).set(HEAPF32.subarray(p + n, p + 2 * n));
        status.audioFrames += n;
      };
      status.audio = 'script-processor';
    }
    output.connect(audioContext.destination);
    await audioContext.resume();
  }

  // Only ever called from the browser's own events, never from inside the
  // program, so the card's interrupt runs between two of the show's frames.
  function pumpAudio() {
    if (!audioOn || status.audio !== 'worklet') return;
    while (framesSent - status.audioFrames < queueAhead) {
      const p = Module._webRenderAudio(chunkFrames) >> 2;
      const samples = HEAPF32.slice(p, p + 2 * chunkFrames);
      output.port.postMessage(samples, [samples.buffer]);
      framesSent += chunkFrames;
    }
  }

  // Files the show writes, handed to the browser as downloads.
  let lastKeyTaken = -1, pendingDownload = null;
  function saveFile(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    status.downloads++;
  }
  // A press's capture whose release never came (the show ended first) is saved after all.
  function savePending() {
    if (pendingDownload) saveFile(pendingDownload.name, pendingDownload.bytes);
    pendingDownload = null;
  }

  // The address's requests, checked before anything starts: a message in the
  // page's words, or null. #from needs the show's end, which the program knows.
  function stillProblem() {
    if (!/^[0-9]{1,9}$/.test(stillFrame) || +stillFrame < 1)
      return `This address asks for the still of frame "${stillFrame}", but ?frame= takes a frame number from 1, ` +
             'such as ?frame=700.';
    const last = Module._webSilentShowFrames();
    if (+stillFrame > last)
      return `This address asks for the still of frame ${+stillFrame}, but the show (silent, as its stills are) ` +
             `ends on frame ${last}.`;
    return null;
  }
  function fromProblem() {
    const end = Module._webShowEnd(), endOrder = end >> 6, endRow = end & 63;
    const position = /^([0-9]{1,3}),([0-9]{1,2})$/.exec(from);
    if (!position || +position[2] > 63)
      return `This address asks to start at "${from}", but #from= takes a music position as ORDER,ROW ` +
             '(ROW 0 to 63), such as #from=26,0.';
    if (+position[1] * 64 + +position[2] >= end)
      return `This address asks to start at order ${+position[1]}, row ${+position[2]}, but the show ends at order ` +
             `${endOrder}, row ${endRow}: start before that, such as #from=26,0.`;
    return null;
  }
  // A bad address: the message, and a way to the show from its beginning.
  function refuseAddress(message) {
    status.state = 'refused';
    document.body.className = '';
    document.title = 'morvik: ' + message;
    show('start', false);
    $('ended-text').textContent = message;
    $('again').textContent = 'play the show from the beginning';
    show('ended', true);
  }

  function show(id, on) { $(id).style.display = on ? (id === 'console' ? 'block' : 'flex') : 'none'; }

  function run(args) {
    status.state = 'starting';
    show('start', false);
    show('console', true);
    callMain(args);
  }

  let starting = false;
  async function start(withSound) {
    if (starting) return;  // a second click while the sound opens
    starting = true;
    const args = [];
    if (from) args.push('--from', from);
    if (withSound) {
      try {
        await openAudio();
        args.push('--sound');
      } catch (error) {
        console.warn('morvik: no sound (' + error + '); the show runs silent');
      }
    }
    run(args);
  }

  function whenReady(go) {
    if (typeof runtimeInitialized !== 'undefined' && runtimeInitialized) go();
    else Module.onRuntimeInitialized = go;
  }

  if (stillFrame !== null) {
    document.body.className = 'still';
    whenReady(() => {
      const problem = stillProblem();
      if (problem) refuseAddress(problem);
      else run(['--still', stillFrame]);
    });
  } else {
    $('play').addEventListener('click', () => start(true));
    $('silent').addEventListener('click', () => start(false));
    whenReady(() => {
      const problem = from !== null ? fromProblem() : null;
      if (problem) return refuseAddress(problem);
      if (from) $('from-note').textContent = 'Starting at order ' + from.replace(',', ', row ') + '.';
      status.state = 'ready';
      show('start', true);
      $('play').focus();
    });
    // The show cannot be wound to another position while it runs: the page
    // starts anew at the one the address now names.
    window.addEventListener('hashchange', () => location.reload());
  }
  $('again').addEventListener('click', () => {
    if (status.state === 'refused') location.href = location.pathname;  // the address without its requests
    else location.reload();
  });

  return {
    graphicsMode(on) {
      canvas.style.display = on ? 'block' : 'none';
      if (stillFrame === null) show('console', !on);
      if (on) { status.state = 'show'; document.body.classList.add('show'); }
      // #from: the show runs unseen up to the position first (a fraction of a second).
      if (on && from && status.pictures === 0) {
        $('note-text').textContent = 'Starting at order ' + from.replace(',', ', row ') + ' \u2026';
        show('note', true);
      }
    },
    drawPicture(rgba, frame) {
      image.data.set(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
      context.putImageData(image, 0, 0);
      if (status.pictures++ === 0) {
        status.firstFrame = frame;
        show('note', false);
      }
      status.frame = frame;
    },
    nextKey() {
      lastKeyTaken = keys.length ? keys.shift() : -1;
      return lastKeyTaken;
    },
    animationFrame() {
      return new Promise((resolve) => requestAnimationFrame(() => { pumpAudio(); resolve(); }));
    },
    showConsole(text) { $('console').textContent = text; },
    // The show writes capture.tga on the press of S and again on its release (as
    // on the PC, where the second write replaces the first). A browser cannot
    // replace a download, so the press's capture waits, and the release's takes
    // its place: one download per tap, holding what the desktop's file holds.
    download(name, bytes) {
      if (lastKeyTaken === scanCodes.KeyS) {
        pendingDownload = { name, bytes };
        return;
      }
      pendingDownload = null;
      saveFile(name, bytes);
    },
    audioBegin() { audioOn = audioContext !== null; },
    audioEnd() {
      audioOn = false;
      if (output && output.port) output.port.postMessage('stop');
      if (audioContext) audioContext.close();
    },
    stillShown(frame) {
      status.state = 'still';
      document.title = 'frame ' + frame;
    },
    showEnded(how) {
      savePending();
      status.state = 'ended';
      if (how === 'before-frame') {
        document.title = 'frame ' + stillFrame + ': the show ends before it';
        return;
      }
      document.body.classList.remove('show');
      canvas.style.display = 'none';
      show('console', false);
      $('ended-text').textContent = how === 'escape' ? 'The show was ended with Escape.' : 'The show has ended.';
      show('ended', true);
      $('again').focus();
    },
    // A fatal stop's message (from the program's error stream): the show is over.
    showFault(message) {
      savePending();
      if (status.state === 'error' || stillFrame !== null) { document.title = 'morvik: ' + message; return; }
      status.state = 'error';
      audioOn = false;
      document.body.classList.remove('show');
      canvas.style.display = 'none';
      show('console', false);
      show('start', false);
      $('ended-text').textContent = message;
      show('ended', true);
    },
    showError(message) {
      status.state = 'error';
      document.title = 'morvik: ' + message;
      show('start', false);
      show('console', false);
      $('ended-text').textContent = (from ? 'This address asks for #from=' + from + ', but ' : '') + message + '.';
      show('ended', true);
    },
  };
})();
