// A small client of Chromium's DevTools protocol over --remote-debugging-pipe
// (messages as JSON, each ended by a NUL byte, on file descriptors 3 and 4):
// enough to load the page, run script in it, press keys, move and click the
// mouse and take screenshots, with nothing to install beyond Chromium.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

export class Browser {
  // Starts headless Chromium with a fresh profile.
  static async launch(executable, {width = 1024, height = 768} = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'ombix-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--remote-debugging-pipe',
      '--user-data-dir=' + profile, '--window-size=' + width + ',' + height,
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    const child = spawn(executable, args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    const browser = new Browser(child, profile);
    const {targetInfos} = await browser.send('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    const {sessionId} = await browser.send('Target.attachToTarget', {targetId: page.targetId, flatten: true});
    browser.session = sessionId;
    await browser.page('Page.enable');
    await browser.page('Runtime.enable');
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.consoleLines = [];
    this.stderr = '';
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-20000); });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    this.exited.then(() => {
      for (const {reject} of this.pending.values()) reject(new Error('chromium exited:\n' + this.stderr));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(waiting.method + ': ' + message.error.message));
      else waiting.resolve(message.result);
      return;
    }
    if (message.method === 'Runtime.consoleAPICalled') {
      this.consoleLines.push(message.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
    }
    for (const listener of this.listeners) listener(message);
  }

  // A command; it fails when Chromium has not answered within timeoutMs.
  send(method, params = {}, sessionId = undefined, timeoutMs = 60000) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(method + ': no answer from chromium in ' + timeoutMs / 1000 + ' s'));
      }, timeoutMs);
      const settle = (done) => (value) => { clearTimeout(timer); done(value); };
      this.pending.set(id, {resolve: settle(resolve), reject: settle(reject), method});
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // A command to the page's session.
  page(method, params = {}, timeoutMs = undefined) { return this.send(method, params, this.session, timeoutMs); }

  // Resolves with the params of the next event of that name.
  next(method) {
    return new Promise((resolve) => {
      const listener = (message) => {
        if (message.method !== method) return;
        this.listeners.splice(this.listeners.indexOf(listener), 1);
        resolve(message.params);
      };
      this.listeners.push(listener);
    });
  }

  async navigate(url) {
    const loaded = this.next('Page.loadEventFired');
    const {errorText} = await this.page('Page.navigate', {url});
    if (errorText) throw new Error('cannot load ' + url + ': ' + errorText);
    await loaded;
  }

  // The value of an expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const {result, exceptionDetails} = await this.page('Runtime.evaluate', {
      expression, returnByValue: true, awaitPromise: true,
    }, 20000);
    if (exceptionDetails) throw new Error(expression + ': ' + (exceptionDetails.exception?.description ?? exceptionDetails.text));
    return result.value;
  }

  // Waits until the expression is truthy; returns its value.
  async waitFor(expression, timeoutMs = 30000, what = expression) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
      await sleep(50);
    }
  }

  // A key as the keyboard gives it: key down (with its text when it types
  // one character), key up.
  async key(key, {code = '', keyCode = 0, shift = false} = {}) {
    const typed = [...key].length === 1;
    const common = {key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers: shift ? 8 : 0};
    await this.page('Input.dispatchKeyEvent', {type: typed ? 'keyDown' : 'rawKeyDown', text: typed ? key : undefined, ...common});
    await this.page('Input.dispatchKeyEvent', {type: 'keyUp', ...common});
  }

  async mouse(type, x, y, {button = 'none', clickCount = 0} = {}) {
    const buttons = {none: 0, left: 1, right: 2, middle: 4}[button];
    await this.page('Input.dispatchMouseEvent', {type, x, y, button, buttons: type === 'mouseReleased' ? 0 : buttons, clickCount});
  }

  async click(x, y, button = 'left') {
    await this.mouse('mouseMoved', x, y);
    await this.mouse('mousePressed', x, y, {button, clickCount: 1});
    await this.mouse('mouseReleased', x, y, {button, clickCount: 1});
  }

  // A PNG of the page, or of a rectangle of it in CSS pixels.
  async screenshot(clip = undefined) {
    const {data} = await this.page('Page.captureScreenshot', clip ? {format: 'png', clip: {...clip, scale: 1}} : {format: 'png'});
    return Buffer.from(data, 'base64');
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), sleep(3000)]);
    } catch (e) {
      // gone already
    }
    await Promise.race([this.exited, sleep(3000)]);
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    rmSync(this.profile, {recursive: true, force: true});
  }
}

export function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }
