// The voice's worker: loads espeak-ng's data into its file system and synthesises each line
// off the page's thread, so that no frame of the game waits for speech.
// In: {open: {wasm, data}} (their addresses), then {say, wpm, id}. Out: {ready: sampleRate},
// {id, samples} (a Float32Array, handed over) or {error} (what failed, and where).
'use strict';
(() => {
  let voice = null;
  let failure = null;

  // voice.data: for each file its path, a NUL, its length (4 bytes, little-endian), its bytes.
  function unpack(FS, bytes, from) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const names = [];
    for (let at = 0; at < bytes.length;) {
      const end = bytes.indexOf(0, at);
      if (end < 0 || end + 5 > bytes.length)
        throw new Error(`${from}: cut off after ${names.length} files (at byte ${at})`);
      const name = new TextDecoder().decode(bytes.subarray(at, end));
      const size = view.getUint32(end + 1, true);
      const body = end + 5;
      if (!/^[\w/-]+$/.test(name) || name.includes('..') || body + size > bytes.length)
        throw new Error(`${from}: file ${names.length + 1} (${name}) is damaged`);
      const path = '/voice/espeak-ng-data/' + name;
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, bytes.subarray(body, body + size));
      names.push(name);
      at = body + size;
    }
    for (const need of ['phontab', 'phondata', 'cmn_dict'])
      if (!names.includes(need)) throw new Error(`${from}: no ${need} in it`);
  }

  function text(m, s) {
    const n = m.lengthBytesUTF8(s) + 1;
    const p = m._malloc(n);
    m.stringToUTF8(s, p, n);
    return p;
  }

  async function open(urls) {
    const made = new Promise((resolve, reject) => {
      makeVoice({
        locateFile: (p) => (p.endsWith('.wasm') ? urls.wasm : p),
        onAbort: (what) => reject(new Error(`${urls.wasm}: ${what}`)),
        print: () => {},
        printErr: (line) => console.warn('voice: ' + line),
      }).then(resolve, reject);
    });
    const data = fetch(urls.data).then((r) => {
      if (!r.ok) throw new Error(`${urls.data}: HTTP ${r.status}`);
      return r.arrayBuffer();
    });
    const [m, bytes] = await Promise.all([made, data]);
    unpack(m.FS, new Uint8Array(bytes), urls.data);
    const folder = text(m, '/voice');
    const rate = m._voice_open(folder);
    m._free(folder);
    if (rate <= 0)
      throw new Error(rate === -2 ? 'espeak-ng has no voice cmn-latn-pinyin in ' + urls.data :
                                    'espeak-ng could not read its data from ' + urls.data);
    voice = {m, rate};
    return rate;
  }

  function say(pinyin, wpm) {
    const m = voice.m;
    const p = text(m, pinyin);
    const n = m._voice_say(p, wpm);
    m._free(p);
    if (n < 0) throw new Error('espeak-ng could not speak: ' + pinyin);
    const from = m._voice_samples() >> 1;
    const out = new Float32Array(n);
    const heap = m.HEAP16;
    for (let i = 0; i < n; i++) out[i] = heap[from + i] / 32768;
    return out;
  }

  // A line the page has already replaced (fast-forward sends them one after another) is not made.
  let latest = 0;
  let queue = Promise.resolve();
  self.onmessage = (e) => {
    const m = e.data;
    if (m.say !== undefined) latest = m.id;
    queue = queue.then(async () => {
      try {
        if (failure) throw failure;
        if (m.open) {
          self.postMessage({ready: await open(m.open)});
        } else if (m.say !== undefined) {
          await new Promise((r) => setTimeout(r, 0));  // the messages that came meanwhile
          if (m.id !== latest) return;
          const samples = say(String(m.say), m.wpm | 0);
          self.postMessage({id: m.id, samples, rate: voice.rate}, [samples.buffer]);
        }
      } catch (err) {
        failure = failure || (m.open ? err : null);
        self.postMessage({id: m.id, error: String(err && err.message || err)});
      }
    });
  };
})();
