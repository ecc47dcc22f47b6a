// The page's URL parameters and the display the user chose, in headless
// Chromium: without frames= the parameters set the viewer's start (the size
// also in the first visit's screen-mode requester); another object keeps the
// display mode and size chosen; a digest run leaves its last frame in the
// canvas and shows the digest beside its label.
//   node parameters.mjs CHROMIUM SITE
import {Browser, sleep} from './cdp.mjs';
import {serve} from './serve.mjs';

const [chromium, site] = process.argv.slice(2);
const settle = 400;

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok    ' : 'FAIL  ') + what);
  if (!ok) failures++;
}

const server = await serve(site);
const browser = await Browser.launch(chromium);
const evaluate = (expression) => browser.evaluate(expression);
const messages = () => evaluate("document.getElementById('console').textContent");
const canvasSize = () => evaluate("(() => { const c = document.getElementById('screen'); return c.width + 'x' + c.height; })()");
// Pixels of the canvas that are not black.
const litPixels = () => evaluate(`(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let lit = 0;
  for (let i = 0; i < d.length; i += 4) lit += (d[i] | d[i + 1] | d[i + 2]) !== 0;
  return lit;
})()`);
async function waitMessage(pattern, from, what) {
  const source = JSON.stringify(pattern.source);
  return browser.waitFor(`new RegExp(${source}, 'm').test(document.getElementById('console').textContent.slice(${from}))`,
                         20000, what);
}
const key = async (name, options) => { await browser.key(name, options); await sleep(settle); };

try {
  // A first visit with parameters: the requester offers the size asked for,
  // and the viewer starts in the style asked for.
  await browser.navigate(server.url + '?style=2&background=1&size=160x128&rotate=0.5');
  await browser.waitFor("document.body.dataset.state === 'running'", 20000, 'the viewer to start');
  await sleep(settle);
  await key('Enter', {code: 'Enter', keyCode: 13});
  await waitMessage(/^display parameters: 0x00000000, 160, 128$/, 0, 'the display to open at 160 x 128');
  check(await canvasSize() === '160x128', 'size= is the size the first visit\'s requester offers');

  // Another object: the same display, no requester.
  let seen = (await messages()).length;
  await evaluate(`(() => {
    const select = document.getElementById('object');
    select.value = 'objects/cube.lwo';
    select.dispatchEvent(new Event('change'));
  })()`);
  await waitMessage(/^number of frames: \d+$/, seen, 'the viewer to end for the new object');
  await browser.waitFor("document.body.dataset.state === 'running'", 10000, 'the viewer to start on the cube');
  await sleep(settle * 2);
  check(!/display parameters/.test((await messages()).slice(seen)) && await canvasSize() === '160x128',
        'another object keeps the display chosen: no requester, still 160 x 128');

  // What the viewer runs with, as it saves it.
  await key('s');
  const saved = await evaluate("sessionStorage.getItem('ombix ENV:Ombix.vars')") || '';
  check(/^obj style: 2$/m.test(saved) && /^clear style: 1$/m.test(saved) && /^rotate: 0\.500000$/m.test(saved),
        'style=, background= and rotate= set the viewer\'s start');
  check(/^width: 160$/m.test(saved) && /^height: 128$/m.test(saved), 'the kept size is the one saved');

  // The page's key table names the screenshot and help keys.
  const keys = await evaluate("[...document.querySelectorAll('#help th')].map((th) => th.textContent)");
  check(keys.includes('F12') && keys.includes('F1, h, ?'), 'the key table lists F12 and F1, h, ?');

  // A digest run: the last frame stays in the canvas, the digest beside its label.
  await browser.navigate(server.url + '?frames=5&object=sphere&size=97x61&style=3&mouse=20,10');
  await browser.waitFor("['done', 'failed'].includes(document.body.dataset.state)", 60000, 'the digest run');
  const line = await evaluate(`(() => {
    const p = document.getElementById('digest-line'), r = p.getBoundingClientRect();
    return {hidden: p.hidden, text: p.textContent, bottom: r.bottom, height: innerHeight};
  })()`);
  check(!line.hidden && /^SHA-256 of the last frame's pixels: [0-9a-f]{64}$/.test(line.text),
        'the digest stands beside its label: ' + line.text);
  check(line.bottom > 0 && line.bottom <= line.height, 'the digest is in view without scrolling');
  check(await canvasSize() === '97x61' && await litPixels() > 200, 'the canvas shows the last frame, not a black one');
} catch (e) {
  failures++;
  console.log('FAIL  ' + e.message);
  console.log('--- page messages:\n' + await messages().catch(() => ''));
} finally {
  await browser.close();
  await server.close();
}
console.log(failures ? failures + ' checks failed' : 'every check passed');
process.exit(failures ? 1 : 0);
