// The page's frame rate against ombix-render's, for one object at one size:
// prints figures, checks nothing.
//   node rate.mjs CHROMIUM SITE OMBIX_RENDER OBJECT.lwo [FRAMES] [SECONDS]
//
// native       ombix-render's average framerate over FRAMES frames on one
//              thread (the page has one), the best of five runs (the machine
//              may be busy with other work)
// page, fixed  the page's run of FRAMES frames (?frames=N): the loop with
//              the display, the browser's turn every 50 ms; best of five,
//              taken in turn with the native runs
// page, flat   the viewer in the page, flat out (a turn of the browser's
//              task loop per frame), for SECONDS
// page, frame  the viewer in the page, one iteration per animation frame
// For the viewer runs: the loop's iterations per second measured by the page
// and the viewer's own average framerate (its end statistics).
// OMBIX_RATE_STYLES (for example "1,6") picks the styles; all six by default.
import {spawnSync} from 'node:child_process';
import {copyFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {basename, join} from 'node:path';

import {Browser, sleep} from './cdp.mjs';
import {serve} from './serve.mjs';

const [chromium, site, render, object, framesArg, secondsArg] = process.argv.slice(2);
const frames = Number(framesArg || 2000);
const seconds = Number(secondsArg || 10);
const size = '320x256';
const styles = (process.env.OMBIX_RATE_STYLES || '1,2,3,4,5,6').split(',').map(Number);
const name = basename(object, '.lwo');

// A copy of the page with the object among its samples.
const work = mkdtempSync(join(tmpdir(), 'ombix-rate-'));
cpSync(site, work, {recursive: true});
copyFileSync(object, join(work, 'data/objects/' + name + '.lwo'));
const manifest = JSON.parse(readFileSync(join(work, 'data/files.json'), 'utf8'));
manifest.push('objects/' + name + '.lwo');
writeFileSync(join(work, 'data/files.json'), JSON.stringify(manifest));

const framerate = (text) => Number((/average framerate: ([\d.]+) fps/.exec(text) || [0, NaN])[1]);

function nativeRate(style) {
  const run = spawnSync(render, ['--style', String(style), '--size', size, '--frames', String(frames), '--rotate', '1',
                                 '--threads', '1', object],
                        {encoding: 'utf8'});
  return framerate(run.stderr);
}

async function fixedRate(browser, url, style) {
  await browser.navigate(url + `?object=${name}&style=${style}&size=${size}&frames=${frames}&rotate=1`);
  await browser.waitFor("['done', 'failed'].includes(document.body.dataset.state)", 600000, 'the fixed run');
  return framerate(await browser.evaluate("document.getElementById('statistics').textContent"));
}

// The viewer for a while (its style set with the right button, rotation
// with cursor right), then Esc; the loop's rate from the page's counters.
async function viewerRate(browser, url, style, pace) {
  await browser.evaluate('sessionStorage.clear(); localStorage.clear()');
  await browser.navigate(url + `?object=${name}` + (pace ? '&pace=' + pace : ''));
  await browser.waitFor("document.body.dataset.state === 'running'", 60000, 'the viewer');
  await sleep(500);
  await browser.key('Enter', {code: 'Enter', keyCode: 13});  // the first start's requester
  await sleep(300);
  const box = await browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()");
  await browser.click(box.x, box.y);  // takes the mouse
  for (let s = 1; s < style; ++s) await browser.click(box.x, box.y, 'right');
  for (let i = 0; i < 10; ++i) await browser.key('ArrowRight', {code: 'ArrowRight', keyCode: 39});
  await sleep(1000);
  const before = await browser.evaluate('({...Module.ombixCounters, at: performance.now()})');
  await sleep(seconds * 1000);
  const after = await browser.evaluate('({...Module.ombixCounters, at: performance.now()})');
  await browser.key('Escape', {code: 'Escape', keyCode: 27});
  await browser.key('Escape', {code: 'Escape', keyCode: 27});
  await browser.waitFor("document.body.dataset.state === 'ended'", 30000, 'the viewer to end');
  const elapsed = (after.at - before.at) / 1000;
  return {
    loop: (after.iterations - before.iterations) / elapsed,
    shown: (after.presents - before.presents) / elapsed,
    statistics: framerate(await browser.evaluate("document.getElementById('statistics').textContent")),
  };
}

const server = await serve(work);
const browser = await Browser.launch(chromium);
const f = (n) => Number.isFinite(n) ? n.toFixed(1).padStart(8) : '       -';
try {
  console.log(`${name} at ${size}, frames per second (page / native on one thread in brackets)`);
  console.log('style   native  page,fixed     page,flat loop (stats)   page,frame loop (stats)');
  for (const style of styles) {
    let native = 0;
    let fixed = 0;
    for (let round = 0; round < 5; ++round) {
      native = Math.max(native, nativeRate(style));
      fixed = Math.max(fixed, await fixedRate(browser, server.url, style));
    }
    const flat = await viewerRate(browser, server.url, style, '');
    const frame = await viewerRate(browser, server.url, style, 'frame');
    console.log(`${style}     ${f(native)}  ${f(fixed)} (${(fixed / native).toFixed(2)})` +
                `  ${f(flat.loop)} (${f(flat.statistics)}) (${(flat.loop / native).toFixed(2)})` +
                `  ${f(frame.loop)} (${f(frame.statistics)})`);
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(work, {recursive: true, force: true});
}
