// Compares the page's frame digests with ombix-render's, case by case.
//   node frame_digests.mjs CHROMIUM SITE OMBIX_RENDER OBJECTS_DIR
import {spawnSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {Browser} from './cdp.mjs';
import {serve} from './serve.mjs';

const [chromium, site, render, objects] = process.argv.slice(2);

// Every style over every background (vertex dots on every other one), then
// an odd frame size in every style, and the other samples.
function cases() {
  const list = [];
  for (let style = 0; style <= 6; ++style) {
    for (let background = 0; background <= 3; ++background) {
      list.push({object: 'torus_knot', style, background, dots: (style + background) % 2 === 1,
                 size: '320x256', frames: 3, rotate: '2.5', mouse: '37,-21'});
    }
  }
  for (let style = 0; style <= 6; ++style) {
    list.push({object: 'torus_knot', style, background: style % 4, dots: true, size: '97x61', frames: 4,
               rotate: '-1.5', mouse: '-90,14'});
  }
  for (const object of ['torus', 'sphere', 'cube']) {
    list.push({object, style: 4, background: 2, dots: true, size: '160x128', frames: 6, rotate: '7', mouse: '5,40'});
  }
  return list;
}

function renderOptions(c) {
  const options = ['--style', String(c.style), '--background', String(c.background), '--size', c.size,
                   '--frames', String(c.frames), '--rotate=' + c.rotate, '--mouse=' + c.mouse];
  if (c.dots) options.push('--dots');
  return options;
}

function pageQuery(c) {
  const query = new URLSearchParams({object: c.object, style: c.style, background: c.background, size: c.size,
                                     frames: c.frames, rotate: c.rotate, mouse: c.mouse});
  if (c.dots) query.set('dots', '1');
  return '?' + query.toString();
}

// The SHA-256 of ombix-render's last frame: the bytes after the PGM header.
function renderDigest(c, work) {
  const out = join(work, 'frame.pgm');
  const run = spawnSync(render, [...renderOptions(c), '--out', out, join(objects, c.object + '.lwo')], {encoding: 'utf8'});
  if (run.status !== 0) throw new Error('ombix-render ' + renderOptions(c).join(' ') + ' failed:\n' + run.stderr);
  const [width, height] = c.size.split('x').map(Number);
  const pgm = readFileSync(out);
  return createHash('sha256').update(pgm.subarray(pgm.length - width * height)).digest('hex');
}

async function pageDigest(browser, url) {
  await browser.navigate(url);
  await browser.waitFor("['done', 'failed'].includes(document.body.dataset.state)", 60000, 'the page to finish ' + url);
  return browser.evaluate("document.getElementById('frame-digest').textContent");
}

const work = mkdtempSync(join(tmpdir(), 'ombix-digests-'));
const server = await serve(site);
const browser = await Browser.launch(chromium);
let failed = 0;
try {
  for (const c of cases()) {
    const expected = renderDigest(c, work);
    const actual = await pageDigest(browser, server.url + pageQuery(c));
    const same = actual === expected;
    if (!same) failed++;
    console.log((same ? 'same     ' : 'DIFFERENT') + '  ' + pageQuery(c) + (same ? '' : '\n  page:         ' + actual +
                '\n  ombix-render: ' + expected));
  }
  // A value ombix-render refuses is refused by the page too, with its message.
  const refused = await pageDigest(browser, server.url + '?frames=2&style=9');
  if (!/^error: .*a style from 0 to 6/.test(refused)) {
    failed++;
    console.log('a bad style was not refused: ' + refused);
  }
  // A line feed in a parameter would be another option (here a frame size):
  // the page refuses the URL instead.
  const smuggled = await pageDigest(browser, server.url + '?frames=2&style=3%0A--size=64x64');
  if (!/^error: .*the URL parameter "style" holds a control character/.test(smuggled)) {
    failed++;
    console.log('a line feed in a parameter was not refused: ' + smuggled);
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(work, {recursive: true, force: true});
}
console.log(failed ? failed + ' cases differ' : 'every case gives ombix-render\'s frame');
process.exit(failed ? 1 : 0);
