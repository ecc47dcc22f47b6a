// The contact sheet's page in headless Chromium, opened from file:// with no
// network: every thumbnail loads, the filter keeps what matches all the words
// typed and counts it, and the files that could not be drawn are listed.
// With a fourth argument, a picture of the page for the README.
//   node page.mjs CHROMIUM PAGE.html EXPECTED_OBJECTS [SCREENSHOT.png]
import {writeFileSync} from 'node:fs';
import {pathToFileURL} from 'node:url';

import {Browser, sleep} from '../web/cdp.mjs';

const [chromium, page, expected, screenshot] = process.argv.slice(2);
const browser = await Browser.launch(chromium);
let failed = false;
const check = (ok, what) => {
  console.log((ok ? 'ok: ' : 'FAIL: ') + what);
  if (!ok) failed = true;
};
try {
  await browser.page('Emulation.setDeviceMetricsOverride', {width: 1000, height: 640, deviceScaleFactor: 1, mobile: false});
  // Anything the page asks of the network fails, and is counted.
  await browser.page('Network.enable');
  let requests = 0;
  browser.listeners.push((m) => { if (m.method === 'Network.requestWillBeSent' && !m.params.request.url.startsWith('file:')) requests++; });
  await browser.navigate(pathToFileURL(page).href);
  const images = await browser.waitFor(
    "(() => { const i = [...document.images]; return i.every((e) => e.complete) && i.length; })()", 30000, 'the thumbnails');
  check(images === Number(expected), `${images} thumbnails on the page, ${expected} expected`);
  const broken = await browser.evaluate("[...document.images].filter((e) => !(e.naturalWidth > 0)).map((e) => e.src)");
  check(broken.length === 0, `every thumbnail loads (${broken.length} do not: ${broken.slice(0, 3).join(' ')})`);
  check(requests === 0, `no request outside file:// (${requests})`);

  const visible = "[...document.querySelectorAll('figure')].filter((e) => e.offsetParent !== null).length";
  const shown = "document.getElementById('shown').textContent";
  check(await browser.evaluate(shown) === `${expected} of ${expected} objects`, 'the count before filtering: ' + await browser.evaluate(shown));
  // Typed into the box with the keyboard: every word must match, in any case.
  const type = async (text) => {
    await browser.evaluate("(() => { const b = document.getElementById('filter'); b.value = ''; b.focus(); b.dispatchEvent(new Event('input')); })()");
    for (const c of text) await browser.key(c);
    await sleep(100);
  };
  await type('Torus_KNOT');
  const knots = await browser.evaluate(visible);
  check(knots === Number(expected) / 4, `'Torus_KNOT' leaves ${knots} (the knots)`);
  check(await browser.evaluate(shown) === `${knots} of ${expected} objects`, 'the count follows: ' + await browser.evaluate(shown));
  await type('set3 torus');
  check(await browser.evaluate(visible) === 2, `'set3 torus' leaves the torus and the knot of set3 (${await browser.evaluate(visible)})`);
  await type('nothing-like-this');
  check(await browser.evaluate(visible) === 0, 'a word nothing has hides everything');
  await type('');
  check(await browser.evaluate(visible) === Number(expected), 'an empty box shows everything again');
  const failures = await browser.evaluate("[...document.querySelectorAll('#failures td.path')].map((e) => e.textContent)");
  check(failures.length === 1 && failures[0] === 'archive/broken.lwo', 'the broken file is listed: ' + failures.join(' '));
  const reason = await browser.evaluate("document.querySelector('#failures tr[data-text] td:last-child').textContent");
  check(reason.startsWith('not an IFF file'), 'with its reason: ' + reason);

  if (screenshot) {
    await type('set1');
    await sleep(200);
    const height = await browser.evaluate("Math.min(640, Math.ceil(document.querySelector('main').getBoundingClientRect().bottom))");
    const {data} = await browser.page('Page.captureScreenshot', {format: 'png', clip: {x: 0, y: 0, width: 1000, height, scale: 1}});
    writeFileSync(screenshot, Buffer.from(data, 'base64'));
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
