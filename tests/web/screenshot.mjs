// The README's picture of the page: the viewer in headless Chromium on the
// torus knot, in the fake (gouraud) phong style over the rising blur with
// vertex dots, turned a little by the mouse.
//   node screenshot.mjs CHROMIUM SITE OUT.png
import {writeFileSync} from 'node:fs';

import {Browser, sleep} from './cdp.mjs';
import {serve} from './serve.mjs';

const [chromium, site, out] = process.argv.slice(2);
const server = await serve(site);
const browser = await Browser.launch(chromium);
try {
  // A window in which the frame shows at twice its size; the picture takes
  // the page below it too (the text under the canvas).
  await browser.page('Emulation.setDeviceMetricsOverride', {width: 960, height: 640, deviceScaleFactor: 1, mobile: false});
  await browser.navigate(server.url);
  await browser.waitFor("document.body.dataset.state === 'running'", 20000, 'the viewer');
  await sleep(500);
  await browser.key('Enter', {code: 'Enter', keyCode: 13});  // the first start's screen-mode requester
  await sleep(500);
  const box = await browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()");
  await browser.click(box.x, box.y);  // takes the mouse
  for (let i = 0; i < 3; ++i) await browser.click(box.x, box.y, 'right');
  for (const key of ['b', 'b', 'b', 'p']) await browser.key(key);
  for (let i = 1; i <= 10; ++i) {
    await browser.mouse('mouseMoved', box.x + 4 * i, box.y - 3 * i);
    await sleep(10);
  }
  await browser.key('ArrowRight', {code: 'ArrowRight', keyCode: 39});
  await sleep(3000);  // the status line's two seconds
  const height = await browser.evaluate("Math.ceil(document.querySelector('#help p').getBoundingClientRect().bottom + scrollY + 12)");
  const {data} = await browser.page('Page.captureScreenshot', {
    format: 'png', captureBeyondViewport: true, clip: {x: 0, y: 0, width: 960, height, scale: 1},
  });
  writeFileSync(out, Buffer.from(data, 'base64'));
} finally {
  await browser.close();
  await server.close();
}
