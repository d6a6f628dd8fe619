#!/usr/bin/env node
// Writes assets/speech/readings.json: the reading, in pinyin with tone numbers, of every text the
// game can show (the story lines, the scripts' texts, the shared texts), for the voice that reads
// the game aloud. The game never converts at run time.
//
//   node tools/make_pinyin.js            # write the file
//   node tools/make_pinyin.js --check    # write nothing; fail when the file is not what it would be
//
// Needs tools/pinyin's packages, fetched once from the npm registry (npm ci --prefix tools/pinyin),
// only to write the file again: ./test checks the committed one without them.
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');
const {pinyin, customPinyin} = require(path.join(__dirname, 'pinyin', 'node_modules', 'pinyin-pro'));

const isHan = (c) => /\p{Script=Han}/u.test(c);

// Words the converter reads wrongly in these scripts, as they are read here. A word of Chinese
// characters alone goes to the converter's own dictionary; one with a name in it (the converter
// reads a character after a Latin word as if a sentence began) has its characters' syllables, in
// tone numbers, set where the word stands.
const corrections = JSON.parse(fs.readFileSync(path.join(__dirname, 'pinyin', 'corrections.json'), 'utf8'));
const mixed = Object.entries(corrections).filter(([word]) => ![...word].every(isHan));
customPinyin(Object.fromEntries(Object.entries(corrections).filter(([word]) => [...word].every(isHan))));

// One token a Chinese character (its syllable; the neutral tone as 5), one a run of anything
// else but spaces (a name, a mark): what the voice says, in the order it says it.
function reading(text) {
  const syllables = pinyin(text, {toneType: 'num', type: 'all'});
  for (const [word, numbers] of mixed) {
    const wanted = numbers.split(/\s+/);
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
      const from = [...text.slice(0, at)].length;
      let k = 0;
      [...word].forEach((c, i) => {
        if (isHan(c) && k < wanted.length) syllables[from + i].pinyin = wanted[k++];
      });
    }
  }
  // A name or a number is one token, a run of marks another: the voice pauses at a mark, and
  // a name glued to one ("Marro：") would be spelt out.
  const out = [];
  let run = '';
  let kind = '';
  const flush = () => {
    if (run) out.push(run);
    run = '';
    kind = '';
  };
  for (const s of syllables) {
    if (isHan(s.origin) && s.pinyin) {
      flush();
      out.push(s.pinyin.replace(/0$/, '5'));
      continue;
    }
    for (const c of s.origin) {
      if (/\s/.test(c)) {
        flush();
        continue;
      }
      const k = /[\p{L}\p{N}]/u.test(c) ? 'word' : 'mark';
      if (k !== kind) flush();
      kind = k;
      run += c;
    }
  }
  flush();
  return out.join(' ');
}

// Every text the game can show: the scripts' lines and named texts, the shared texts, and the
// few captions a scene file writes out (the others are keys into the texts).
function texts() {
  const out = new Set();
  const dir = path.join(root, 'assets', 'scripts');
  // page.json holds the browser page's own texts, which the game does not say.
  for (const f of fs.readdirSync(dir).filter((n) => n.endsWith('.json') && n !== 'page.json').sort()) {
    const doc = JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8'));
    for (const page of doc.pages || [])
      for (const line of page) out.add(line);
    for (const t of Object.values(doc.texts || {})) out.add(t);
  }
  const scenes = path.join(root, 'assets', 'scenes');
  const walk = (o) => {
    if (o.label && o.label.text) out.add(o.label.text);
    for (const c of o.children || []) walk(c);
  };
  for (const f of fs.readdirSync(scenes).filter((n) => n.endsWith('.json')).sort())
    for (const o of JSON.parse(fs.readFileSync(path.join(scenes, f), 'utf8')).objects || []) walk(o);
  out.delete('');
  return [...out].sort();
}

const readings = {};
for (const t of texts()) readings[t] = reading(t);
const text = JSON.stringify({readings}, null, 1) + '\n';
const file = path.join(root, 'assets', 'speech', 'readings.json');
if (process.argv.includes('--check')) {
  const now = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  if (now !== text) {
    console.error('make_pinyin: assets/speech/readings.json is not what tools/make_pinyin.js writes: ' +
                  'run it and commit the result');
    process.exit(1);
  }
} else {
  fs.mkdirSync(path.dirname(file), {recursive: true});
  fs.writeFileSync(file, text);
  console.log(`${file}: ${Object.keys(readings).length} texts`);
}
