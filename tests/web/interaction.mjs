// Drives the page as a user does, in headless Chromium: the first start's
// screen-mode requester, the mouse taken by a click, the style keys and the
// right button (screenshots that change, and come back), mouse movement,
// the settings in the browser's storage, the texture and screen-mode
// requesters, quitting and running again, an object opened from a file, and
// an LWO2 object refused with what it is.
//   node interaction.mjs CHROMIUM SITE OBJECTS_DIR
import {copyFileSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {Browser, sleep} from './cdp.mjs';
import {serve} from './serve.mjs';

const [chromium, site, objects] = process.argv.slice(2);
const settle = 400;  // ms for input to reach the loop and a new frame to show

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok    ' : 'FAIL  ') + what);
  if (!ok) failures++;
}

const server = await serve(site);
const browser = await Browser.launch(chromium);
const work = mkdtempSync(join(tmpdir(), 'ombix-interaction-'));

const evaluate = (expression) => browser.evaluate(expression);
const messages = () => evaluate("document.getElementById('console').textContent");
const state = () => evaluate('document.body.dataset.state');

// Waits until the page's messages hold a line matching the pattern after the
// given number of characters.
async function waitMessage(pattern, from, what) {
  const source = JSON.stringify(pattern.source);
  return browser.waitFor(`new RegExp(${source}, 'm').test(document.getElementById('console').textContent.slice(${from}))`,
                         20000, what);
}

// The canvas as shown, below the status line (its first 12 rows), as a PNG.
async function canvasShot() {
  const box = await evaluate(`(() => {
    const c = document.getElementById('screen'), r = c.getBoundingClientRect();
    return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height, rows: c.height};
  })()`);
  const skip = box.height * 12 / box.rows;
  return browser.screenshot({x: box.x, y: box.y + skip, width: box.width, height: box.height - skip});
}

// The canvas once it differs from (or, with same, equals) a picture: the
// loop takes the input and shows the next frame within a refresh or two, but
// a busy machine may take longer. Returns the last picture taken.
async function shotWhen(picture, same, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const shot = await canvasShot();
    if (shot.equals(picture) === same || Date.now() > deadline) return shot;
    await sleep(100);
  }
}
const changedFrom = (picture) => shotWhen(picture, false);
const backTo = (picture) => shotWhen(picture, true);

// True when every pixel of the canvas is one of the requesters' pens.
const showsRequester = () => evaluate(`(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const pens = new Set([0xA8A8A8, 0x000000, 0xFFFFFF, 0x585858, 0xD8D8D8, 0x707070]);
  for (let i = 0; i < d.length; i += 4) if (!pens.has(d[i] << 16 | d[i + 1] << 8 | d[i + 2])) return false;
  return c.width === 320 && c.height === 256;
})()`);

async function canvasCentre() {
  return evaluate(`(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  })()`);
}

const key = async (name, options) => { await browser.key(name, options); await sleep(settle); };
const enter = () => key('Enter', {code: 'Enter', keyCode: 13});
const escape = () => key('Escape', {code: 'Escape', keyCode: 27});
const tab = () => key('Tab', {code: 'Tab', keyCode: 9});
const backspace = () => key('Backspace', {code: 'Backspace', keyCode: 8});
async function type(text) { for (const c of text) await key(c); }

try {
  // A first visit: no settings yet, so the screen-mode requester comes first.
  await browser.navigate(server.url);
  await browser.waitFor("document.body.dataset.state === 'running'", 20000, 'the viewer to start');
  await sleep(settle);
  check(await showsRequester(), 'a first visit shows the screen-mode requester in the canvas');
  let seen = (await messages()).length;
  await enter();
  await waitMessage(/^display parameters: 0x00000000, 320, 256$/, seen, 'the display to open');
  await sleep(settle);
  check(!(await showsRequester()), 'Return takes the mode shown and the viewer draws');

  await key('f');  // the frame-rate text off: the pictures hold still
  const first = await canvasShot();
  await sleep(settle);
  check(first.equals(await canvasShot()), 'without input and rotation the picture holds still');

  const centre = await canvasCentre();
  await browser.click(centre.x, centre.y);
  await sleep(settle);
  check(await state() === 'running', 'the first click only takes the mouse: the viewer runs on');
  await browser.click(centre.x, centre.y, 'right');
  await sleep(settle);
  const texturemap = await changedFrom(first);
  check(!texturemap.equals(first), 'the right button changes the style and the picture');
  await key('e');
  const effect = await changedFrom(texturemap);
  check(!effect.equals(texturemap), 'key e (the dot effect) changes the picture');
  await browser.click(centre.x, centre.y, 'right');
  await sleep(settle);
  check((await backTo(first)).equals(first), 'the right button after the dot effect gives the first style and its picture again');

  for (let i = 1; i <= 8; ++i) {
    await browser.mouse('mouseMoved', centre.x + 6 * i, centre.y + 3 * i);
    await sleep(15);
  }
  await sleep(settle);
  const turned = await changedFrom(first);
  check(!turned.equals(first), 'mouse movement turns the object');

  // Settings: s into sessionStorage, S into localStorage as well, w reads ENV:.
  await key('s');
  const saved = await evaluate("sessionStorage.getItem('ombix ENV:Ombix.vars')");
  check(saved !== null && saved.split('\n').length === 14 && /^obj style: 1$/m.test(saved) && /^fps: 0$/m.test(saved),
        's saves the fourteen lines into sessionStorage');
  await key('S', {shift: true});
  check(saved !== null && await evaluate("localStorage.getItem('ombix ENVARC:Ombix.vars')") === saved,
        'S saves the same file into localStorage');
  // Clicked where the mouse is, so that it does not move (and turn the object).
  await browser.click(centre.x + 48, centre.y + 24, 'right');
  await sleep(settle);
  check(!(await changedFrom(turned)).equals(turned), 'the right button leaves the saved style');
  await key('w');
  check((await backTo(turned)).equals(turned), 'w loads the saved style back from ENV:');

  // The texture requester: Esc cancels and the texture in use is read again.
  seen = (await messages()).length;
  await key('t');
  check(await showsRequester(), 't shows the file requester in the canvas');
  await escape();
  await waitMessage(/^envmap filename: Ombix_envmap\.chunky$/, seen, 'the texture to be read again');
  check(!(await showsRequester()), 'Esc closes the file requester and the viewer draws again');

  // The screen-mode requester with the keyboard: another frame size.
  seen = (await messages()).length;
  await key('m');
  check(await showsRequester(), 'm shows the screen-mode requester');
  await tab();
  for (let i = 0; i < 3; ++i) await backspace();
  await type('160');
  await tab();
  for (let i = 0; i < 3; ++i) await backspace();
  await type('128');
  await enter();
  await waitMessage(/^display parameters: 0x00000000, 160, 128$/, seen, 'the display to reopen at 160 x 128');
  check(await evaluate("document.getElementById('screen').width === 160 && document.getElementById('screen').height === 128"),
        'the display reopens with the frame size typed in the requester');

  // Quit, and run again.
  await escape();
  await browser.waitFor("document.body.dataset.state === 'ended'", 10000, 'the viewer to end');
  check(/^number of frames: \d+$/m.test(await evaluate("document.getElementById('statistics').textContent")),
        'Esc quits and the page shows the frame statistics');
  seen = (await messages()).length;
  await evaluate("document.getElementById('run-again').click()");
  await browser.waitFor("document.body.dataset.state === 'running'", 10000, 'the viewer to run again');
  await sleep(settle);
  check(!(await showsRequester()) && !/display parameters/.test((await messages()).slice(seen)),
        'run again reads the saved settings: no requester');

  // A new tab: ENV: is empty and is filled from ENVARC:.
  await evaluate('sessionStorage.clear()');
  await browser.navigate(server.url);
  await browser.waitFor("document.body.dataset.state === 'running'", 20000, 'the viewer to start in the new tab');
  await sleep(settle);
  check(!(await showsRequester()), 'a new tab starts from ENVARC: without the requester');
  check(await evaluate("sessionStorage.getItem('ombix ENV:Ombix.vars')") === saved,
        'ENV: is filled from ENVARC: and kept in sessionStorage');

  // An object given to the page through the file input replaces the one shown.
  const picture = await canvasShot();
  const mine = join(work, 'my cube.lwo');
  copyFileSync(join(objects, 'cube.lwo'), mine);
  seen = (await messages()).length;
  const {root} = await browser.page('DOM.getDocument');
  const {nodeId} = await browser.page('DOM.querySelector', {nodeId: root.nodeId, selector: '#files'});
  await browser.page('DOM.setFileInputFiles', {nodeId, files: [mine]});
  await waitMessage(/^number of frames: \d+$/, seen, 'the viewer to end for the new object');
  await browser.waitFor("document.body.dataset.state === 'running'", 10000, 'the viewer to start on the new object');
  await sleep(settle);
  check(await evaluate("[...document.getElementById('object').options].some((o) => o.value === 'my cube.lwo' && o.selected)"),
        'an opened object is listed and chosen');
  check(!(await changedFrom(picture)).equals(picture), 'the opened object is shown');

  // A LightWave 6 object is refused with what it is, not taken as a texture.
  const newer = join(work, 'ship.lwo');
  writeFileSync(newer, Buffer.concat([Buffer.from('FORM'), Buffer.from([0, 0, 0, 4]), Buffer.from('LWO2')]));
  await browser.page('DOM.setFileInputFiles', {nodeId, files: [newer]});
  await browser.waitFor("/ship.lwo is an LWO2 object: only LWOB objects open here/.test(document.getElementById('notice').textContent)",
                        10000, 'the LWO2 object to be refused')
    .catch(async (e) => { throw new Error(e.message + ' (the notice says: ' + await evaluate("document.getElementById('notice').textContent") + ')'); });
  check(!(await evaluate("/added: press t/.test(document.getElementById('notice').textContent)")),
        'an LWO2 object is not offered as a texture');

  // With the mouse taken, the left button quits.
  const at = await canvasCentre();
  await browser.click(at.x, at.y);
  await sleep(settle);
  await browser.click(at.x, at.y);
  await browser.waitFor("document.body.dataset.state === 'ended'", 10000, 'the left button to quit');
  check(true, 'the left button quits once the mouse is taken');
} catch (e) {
  failures++;
  console.log('FAIL  ' + e.message);
  console.log('--- page messages:\n' + await messages().catch(() => ''));
} finally {
  await browser.close();
  await server.close();
  rmSync(work, {recursive: true, force: true});
}
console.log(failures ? failures + ' checks failed' : 'every check passed');
process.exit(failures ? 1 : 0);
