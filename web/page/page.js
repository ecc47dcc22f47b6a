// The viewer's page: loads the texture and the samples into the module's
// file system, starts the runs (the viewer, or a fixed run of frames when the
// URL asks for one), takes the files the user drops or opens, and shows what a
// run printed when it ends.
//
// URL parameters, as ombix-render's options: object (a shipped sample, by
// name), style, background, dots, size (WxH), frames, rotate, mouse (DX,DY).
// With frames=N the page renders N frames from the built-in settings without
// waiting for the display, leaves the last one in the canvas and writes the
// SHA-256 of its 8-bit pixels into #frame-digest; otherwise it runs the
// viewer on the object, the other parameters set over its settings at the
// start (size also in the first visit's screen-mode requester). pace=frame
// runs the viewer's loop once per animation frame instead of flat out.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const params = new URLSearchParams(location.search);
  const folder = '/ombix';  // the current folder of every run
  const defaultObject = 'objects/torus_knot.lwo';

  const page = {
    running: false,
    runLines: [],      // what the current run printed
    nextObject: null,  // the object to view once the current run has ended
    object: null,
    // The display mode, width and height the user chose, kept from one run
    // to the next (another object, Run again); width 0 until there is one.
    display: [0, 0, 0],
    counters: {iterations: 0, presents: 0, at: 0},
  };

  function notice(text) { $('notice').textContent = text; }

  function line(text, isError) {
    page.runLines.push(text);
    const log = $('console');
    log.textContent += text + '\n';
    if (log.textContent.length > 200000) log.textContent = log.textContent.slice(-100000);
    if (isError) console.warn(text); else console.log(text);
  }

  function fail(what) {
    page.running = false;
    const text = 'The viewer stopped: ' + what;
    notice(text);
    const digest = $('frame-digest');
    if (!digest.textContent) digest.textContent = 'error: ' + what;
    if (params.has('frames')) $('digest-line').hidden = false;
    document.body.dataset.state = 'failed';
  }

  window.Module = {
    canvas: canvas,
    print: (text) => line(text, false),
    printErr: (text) => line(text, true),
    onRuntimeInitialized: () => { start().catch((e) => fail(String(e && e.message || e))); },
    onAbort: (what) => fail('the program was aborted (' + what + '); reload the page to start again'),
  };

  // --- files ---

  function isLightWaveObject(bytes) {
    const tag = (at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
    return bytes.length >= 12 && tag(0) === 'FORM' && tag(8) === 'LWOB';
  }

  // Meshes of other formats, which the page has no importer for (the native
  // viewer converts them as mesh2lwob does): by their first bytes, then by
  // their name's ending. The refusal says what the file is; '' for others.
  const meshEndings = {
    obj: 'OBJ', ply: 'PLY', '3ds': '3DS', stl: 'STL', gltf: 'glTF', glb: 'glTF', dae: 'COLLADA', fbx: 'FBX',
    off: 'OFF', lwo: 'LightWave', lws: 'LightWave scene', x: 'DirectX', ms3d: 'Milkshape 3D', md2: 'MD2',
    md3: 'MD3', md5mesh: 'MD5', ac: 'AC3D', ase: 'ASE', blend: 'Blender', dxf: 'DXF', b3d: 'Blitz3D',
    '3mf': '3MF', amf: 'AMF', x3d: 'X3D', smd: 'SMD', irrmesh: 'Irrlicht', nff: 'NFF', cob: 'COB', q3o: 'Quick3D',
  };
  const meshMagic = [['ply\n', 'PLY'], ['ply\r', 'PLY'], ['glTF', 'glTF'], ['Kaydara FBX Binary', 'FBX'],
                     ['OFF\n', 'OFF'], ['OFF\r', 'OFF'], ['xof ', 'DirectX'], ['BLENDER', 'Blender']];
  function meshRefusal(bytes, name) {
    const head = String.fromCharCode(...bytes.subarray(0, 512));
    const why = ': only LWOB objects open here (mesh2lwob converts it)';
    if (head.startsWith('FORM') && head.length >= 12) {
      const type = head.slice(8, 12);
      return ['LWO2', 'LWLO', 'LXOB'].includes(type) ? name + ' is an ' + type + ' object' + why : '';
    }
    let format = null;
    for (const [magic, which] of meshMagic) if (head.startsWith(magic)) format = which;
    if (!format && head.startsWith('<?xml') && head.includes('COLLADA')) format = 'COLLADA';
    const dot = name.lastIndexOf('.');
    if (!format && dot > 0) format = meshEndings[name.slice(dot + 1).toLowerCase()] || null;
    return format ? name + ' is a mesh in ' + format + ' format' + why : '';
  }

  async function loadShippedFiles() {
    const response = await fetch('data/files.json');
    if (!response.ok) throw new Error('data/files.json: ' + response.status);
    const names = await response.json();
    Module.FS.mkdirTree(folder + '/objects');
    await Promise.all(names.map(async (name) => {
      const file = await fetch('data/' + name);
      if (!file.ok) throw new Error('data/' + name + ': ' + file.status);
      Module.FS.writeFile(folder + '/' + name, new Uint8Array(await file.arrayBuffer()));
    }));
    Module.FS.chdir(folder);
  }

  // The objects the page can view: the samples and the objects given to it.
  function objectChoices() {
    const choices = [];
    for (const name of Module.FS.readdir(folder + '/objects').sort()) {
      if (name.endsWith('.lwo')) choices.push('objects/' + name);
    }
    for (const name of Module.FS.readdir(folder).sort()) {
      const path = folder + '/' + name;
      if (name === '.' || name === '..' || !Module.FS.isFile(Module.FS.stat(path).mode)) continue;
      if (isLightWaveObject(Module.FS.readFile(path, {encoding: 'binary'}).subarray(0, 12))) choices.push(name);
    }
    return choices;
  }

  function fillObjectChoice() {
    const select = $('object');
    select.textContent = '';
    for (const name of objectChoices()) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name.replace(/^objects\//, '');
      option.selected = name === page.object;
      select.appendChild(option);
    }
  }

  // A name for a file given to the page: its own name without folders or
  // control characters.
  function safeName(name) {
    const cleaned = name.replace(/[\u0000-\u001f\u007f/\\]/g, '_');
    return cleaned === '' || cleaned === '.' || cleaned === '..' ? 'file' : cleaned;
  }

  // Objects are viewed, meshes of other formats refused with what they are
  // (the page has no importer), anything else kept as a texture.
  async function takeFiles(files) {
    let object = null;
    const textures = [];
    const refused = [];
    for (const file of files) {
      const name = safeName(file.name);
      const path = folder + '/' + name;
      const bytes = new Uint8Array(await file.arrayBuffer());
      Module.FS.writeFile(path, bytes);
      if (isLightWaveObject(bytes)) {
        object = name;
        continue;
      }
      const refusal = meshRefusal(bytes, name);
      if (refusal) {
        Module.FS.unlink(path);
        refused.push(refusal + '.');
      } else {
        textures.push(name);
      }
    }
    fillObjectChoice();
    if (object) view(object);
    const said = refused.slice();
    if (!object && textures.length) said.push(textures.join(', ') + ' added: press t and pick it in the file requester.');
    if (said.length) notice(said.join(' '));
  }

  function acceptDrops() {
    let depth = 0;
    document.addEventListener('dragenter', (e) => {
      e.preventDefault();
      depth++;
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => {
      if (--depth <= 0) {
        depth = 0;
        document.body.classList.remove('dragging');
      }
    });
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      depth = 0;
      document.body.classList.remove('dragging');
      if (e.dataTransfer && e.dataTransfer.files.length) takeFiles(e.dataTransfer.files).catch((err) => notice(String(err)));
    });
    $('files').addEventListener('change', (e) => {
      takeFiles(e.target.files).catch((err) => notice(String(err)));
      e.target.value = '';
    });
    $('object').addEventListener('change', (e) => view(e.target.value));
  }

  // --- the runs ---

  // Views an object: at once when nothing runs, else once the running viewer
  // has been asked to end and has ended.
  function view(object) {
    if (page.running) {
      if (page.fixedRun) return;
      page.nextObject = object;
      Module.ombixQuit();
      return;
    }
    runViewer(object);
  }

  async function runViewer(object) {
    page.running = true;
    page.fixedRun = false;
    page.object = object;
    page.runLines = [];
    fillObjectChoice();
    $('ended').hidden = true;
    canvas.hidden = false;
    document.body.dataset.state = 'running';
    notice('Viewing ' + object.replace(/^objects\//, '') + '. Click the picture to take the mouse.');
    const pacing = params.get('pace') === 'frame' ? 1 : 0;
    const display = Module._malloc(12);
    let code;
    try {
      Module.HEAP32.set(page.display, display >> 2);
      code = await Module.ccall('ombix_web_view', 'number', ['string', 'number', 'string', 'number'],
                                [object, pacing, startOptions().join('\n'), display], {async: true});
      page.display = Array.from(Module.HEAP32.subarray(display >> 2, (display >> 2) + 3));
    } finally {
      Module._free(display);
    }
    page.running = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (page.nextObject) {
      const next = page.nextObject;
      page.nextObject = null;
      runViewer(next);
      return;
    }
    showEnd(code);
  }

  function showEnd(code) {
    document.body.dataset.state = 'ended';
    $('ended-title').textContent = code === 0 ? 'The viewer ended.' : 'The viewer ended with exit code ' + code + ':';
    // The end statistics, or the message a failure ended with; the display's
    // progress lines are in the messages below.
    const progress = /^(freescreenbuffers \.\.\.|changescreenbuffer done|done [012]|display parameters: .*|envmap filename: .*)$/;
    $('statistics').textContent = page.runLines.filter((text) => !progress.test(text)).join('\n');
    $('ended').hidden = false;
    notice('');
    $('run-again').focus({preventScroll: true});
  }

  // ombix-render's options from the URL, one to a line.
  function fixedRunOptions() {
    const options = startOptions();
    if (params.has('frames')) options.push('--frames=' + params.get('frames'));
    return options;
  }

  // The URL's options that set the viewer's start: all but the frame count.
  function startOptions() {
    const options = [];
    const value = (name, option) => {
      if (params.has(name)) options.push(option + '=' + params.get(name));
    };
    value('style', '--style');
    value('background', '--background');
    if (params.has('dots') && !/^(0|false|no|off)$/i.test(params.get('dots'))) options.push('--dots');
    value('size', '--size');
    value('rotate', '--rotate');
    value('mouse', '--mouse');
    return options;
  }

  // The object a URL names: a shipped sample, with or without its extension.
  function sampleObject() {
    if (!params.has('object')) return defaultObject;
    const name = params.get('object').replace(/\.lwo$/i, '');
    const path = 'objects/' + name + '.lwo';
    const samples = objectChoices().filter((choice) => choice.startsWith('objects/'));
    if (!/^[A-Za-z0-9_-]+$/.test(name) || samples.indexOf(path) < 0) {
      throw new Error('no sample object "' + params.get('object') + '"; the samples are ' +
                      samples.map((s) => s.slice(8, -4)).join(', '));
    }
    return path;
  }

  async function runFrames(object) {
    page.running = true;
    page.fixedRun = true;
    page.runLines = [];
    document.body.dataset.state = 'running';
    notice('Rendering ' + params.get('frames') + ' frames of ' + object.slice(8) + '…');
    const lines = fixedRunOptions().concat([object]).join('\n');
    const digestAt = Module._malloc(65);
    let code, digest;
    try {
      code = await Module.ccall('ombix_web_render', 'number', ['string', 'number'], [lines, digestAt], {async: true});
      digest = Module.UTF8ToString(digestAt);
    } finally {
      Module._free(digestAt);
    }
    page.running = false;
    if (code === 0) {
      $('frame-digest').textContent = digest;
      $('digest-line').hidden = false;
      notice('Rendered ' + params.get('frames') + ' frames of ' + object.slice(8) + '; the last is shown.');
      document.body.dataset.state = 'done';
    } else {
      const why = page.runLines.filter((text) => !/^(freescreenbuffers|changescreenbuffer|done [012])/.test(text));
      fail('exit code ' + code + (why.length ? ': ' + why.join(' ') : ''));
    }
    $('statistics').textContent = page.runLines.join('\n');
  }

  function showRate() {
    const counters = Module.ombixCounters;
    if (!counters) return;
    const now = performance.now();
    const seconds = (now - page.counters.at) / 1000;
    if (page.running && seconds > 0 && page.counters.at > 0) {
      const loop = (counters.iterations - page.counters.iterations) / seconds;
      const shown = (counters.presents - page.counters.presents) / seconds;
      $('rate').textContent = 'loop ' + loop.toFixed(0) + ' frames/s, shown ' + shown.toFixed(0) + '/s';
    } else if (!page.running) {
      $('rate').textContent = '';
    }
    page.counters = {iterations: counters.iterations, presents: counters.presents, at: now};
  }

  async function start() {
    await loadShippedFiles();
    acceptDrops();
    $('run-again').addEventListener('click', () => runViewer(page.object));
    setInterval(showRate, 1000);
    let object;
    try {
      object = sampleObject();
    } catch (e) {
      fail(e.message);
      return;
    }
    if (params.has('frames')) {
      canvas.focus();
      await runFrames(object);
    } else {
      runViewer(object);
    }
  }
})();
