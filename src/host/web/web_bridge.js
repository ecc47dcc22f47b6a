// The page's side of the web backend (an Emscripten JavaScript library): the
// canvas, the DOM's input as records for the C++ side, the turns the C++
// stack gives the browser, and the settings folders kept in the browser's
// storage. web_bridge.h declares each function; the layout of an input
// record is DomEvent of dom_input.h.
//
// The page that loads the module sets Module.canvas to the canvas element
// (its parent element is the stage that goes full screen) and may read
// Module.ombixCounters for its rate line and call Module.ombixQuit() to end a
// run.

mergeInto(LibraryManager.library, {
  $OMBIX__deps: ['$FS'],
  $OMBIX__postset: 'OMBIX.init();',
  $OMBIX: {
    canvas: null,
    context: null,
    // Who takes the input: 'viewer' (a display is open), 'requester', or
    // 'none'.
    target: 'none',
    display: null,      // {width, height, scale, fullscreen} of the open display
    requester: null,    // {width, height} while a requester is up
    queue: [],          // input records not yet taken
    waiter: null,       // a suspended wait for input
    grabbed: false,     // the viewer has the mouse (after a click on the canvas)
    locked: false,      // ... through Pointer Lock
    swallowRelease: -1, // the button whose press took the mouse
    pressed: 0,         // buttons pressed on a requester (bits by DOM button)
    restX: 0,           // fractions of a movement not yet passed on
    restY: 0,
    refreshes: 0,
    frameWaiters: [],
    turnWaiters: [],
    channel: null,
    settings: null,
    syncing: false,
    maxQueue: 4096,

    init: function() {
      var canvas = Module['canvas'];
      Module['ombixCounters'] = {iterations: 0, presents: 0};
      Module['ombixQuit'] = function() { OMBIX.push({type: 7}); };
      if (!canvas) return;
      OMBIX.canvas = canvas;
      var tick = function() {
        OMBIX.refreshes = (OMBIX.refreshes + 1) >>> 0;
        var waiting = OMBIX.frameWaiters;
        OMBIX.frameWaiters = [];
        waiting.forEach(function(wake) { wake(); });
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      OMBIX.channel = new MessageChannel();
      OMBIX.channel.port1.onmessage = function() {
        var wake = OMBIX.turnWaiters.shift();
        if (wake) wake();
      };
      OMBIX.listen(canvas);
    },

    listen: function(canvas) {
      window.addEventListener('keydown', function(e) { OMBIX.key(e, 1); });
      window.addEventListener('keyup', function(e) { OMBIX.key(e, 2); });
      canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      canvas.addEventListener('mousedown', function(e) { OMBIX.mouseDown(e); });
      window.addEventListener('mouseup', function(e) { OMBIX.mouseUp(e); });
      document.addEventListener('mousemove', function(e) { OMBIX.mouseMove(e); });
      canvas.addEventListener('wheel', function(e) {
        if (OMBIX.target !== 'requester') return;
        e.preventDefault();
        var at = OMBIX.position(e);
        OMBIX.push({type: 6, x: at[0], y: at[1], dy: Math.sign(e.deltaY)});
      }, {passive: false});
      canvas.addEventListener('mouseleave', function() {
        // Without Pointer Lock the mouse is the viewer's only over the canvas.
        if (OMBIX.grabbed && !OMBIX.locked) OMBIX.release();
      });
      document.addEventListener('pointerlockchange', function() {
        var locked = document.pointerLockElement === canvas;
        if (OMBIX.locked && !locked) OMBIX.grabbed = false;
        OMBIX.locked = locked;
      });
      window.addEventListener('blur', function() { OMBIX.release(); });
      window.addEventListener('resize', function() { OMBIX.layout(); });
      document.addEventListener('fullscreenchange', function() { OMBIX.layout(); });
    },

    // Named keys that the viewer or the requesters use; any other key counts
    // only when it types one character.
    namedKeys: ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Escape', 'Enter', 'Tab',
                'Backspace', 'Delete', 'Home', 'End', 'PageUp', 'PageDown', 'F1', 'Help', 'F12',
                'PrintScreen'],

    key: function(e, type) {
      if (OMBIX.target === 'none') return;
      var t = e.target;
      if (t && t !== OMBIX.canvas && /^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(t.tagName)) return;
      if (e.ctrlKey || e.metaKey) return;  // the browser's shortcuts
      var character = Array.from(e.key).length === 1;
      if (!character && OMBIX.namedKeys.indexOf(e.key) < 0) return;
      e.preventDefault();
      OMBIX.push({type: type, key: e.key, modifiers: OMBIX.modifiers(e)});
    },

    modifiers: function(e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    },

    // A mouse position in the canvas's own pixels.
    position: function(e) {
      var canvas = OMBIX.canvas;
      var box = canvas.getBoundingClientRect();
      if (box.width <= 0 || box.height <= 0) return [0, 0];
      var x = Math.floor((e.clientX - box.left) * canvas.width / box.width);
      var y = Math.floor((e.clientY - box.top) * canvas.height / box.height);
      return [Math.max(0, Math.min(canvas.width - 1, x)), Math.max(0, Math.min(canvas.height - 1, y))];
    },

    mouseDown: function(e) {
      if (OMBIX.target === 'requester') {
        e.preventDefault();
        OMBIX.pressed |= 1 << e.button;
        var at = OMBIX.position(e);
        OMBIX.push({type: 3, button: e.button, x: at[0], y: at[1], detail: e.detail,
                    modifiers: OMBIX.modifiers(e)});
        return;
      }
      if (OMBIX.target !== 'viewer') return;
      e.preventDefault();
      if (!OMBIX.grabbed) {
        // The first click takes the mouse, as the viewer's window grabs it;
        // only the clicks after it are the viewer's buttons.
        OMBIX.grab();
        OMBIX.swallowRelease = e.button;
        return;
      }
      OMBIX.push({type: 3, button: e.button});
    },

    mouseUp: function(e) {
      if (OMBIX.target === 'requester') {
        if (!(OMBIX.pressed & (1 << e.button))) return;
        OMBIX.pressed &= ~(1 << e.button);
        var at = OMBIX.position(e);
        OMBIX.push({type: 4, button: e.button, x: at[0], y: at[1]});
        return;
      }
      if (OMBIX.target !== 'viewer') return;
      if (OMBIX.swallowRelease === e.button) {
        OMBIX.swallowRelease = -1;
        return;
      }
      if (OMBIX.grabbed) OMBIX.push({type: 4, button: e.button});
    },

    mouseMove: function(e) {
      if (OMBIX.target !== 'viewer' || !OMBIX.grabbed) return;
      // Whole pixels only; the fractions some screens report add up.
      OMBIX.restX += e.movementX || 0;
      OMBIX.restY += e.movementY || 0;
      var dx = Math.trunc(OMBIX.restX);
      var dy = Math.trunc(OMBIX.restY);
      OMBIX.restX -= dx;
      OMBIX.restY -= dy;
      if (dx !== 0 || dy !== 0) OMBIX.push({type: 5, dx: dx, dy: dy});
    },

    grab: function() {
      OMBIX.grabbed = true;
      var canvas = OMBIX.canvas;
      canvas.focus();
      if (!canvas.requestPointerLock) return;
      try {
        var request = canvas.requestPointerLock();
        if (request && request.catch) request.catch(function() {});
      } catch (e) {
        // Without Pointer Lock the movements over the canvas still count.
      }
    },

    release: function() {
      OMBIX.grabbed = false;
      OMBIX.swallowRelease = -1;
      if (document.pointerLockElement === OMBIX.canvas && document.exitPointerLock) document.exitPointerLock();
    },

    push: function(record) {
      if (OMBIX.waiter) {
        var wake = OMBIX.waiter;
        OMBIX.waiter = null;
        wake(record);
        return;
      }
      if (OMBIX.target === 'none' && record.type !== 7) return;
      // A run that does not take its input (a hidden page) keeps the newest.
      if (OMBIX.queue.length >= OMBIX.maxQueue) OMBIX.queue.shift();
      OMBIX.queue.push(record);
    },

    write: function(ptr, record) {
      var at = ptr >> 2;
      HEAP32[at] = record.type | 0;
      HEAP32[at + 1] = record.button | 0;
      HEAP32[at + 2] = record.x | 0;
      HEAP32[at + 3] = record.y | 0;
      HEAP32[at + 4] = record.dx | 0;
      HEAP32[at + 5] = record.dy | 0;
      HEAP32[at + 6] = record.detail | 0;
      HEAP32[at + 7] = record.modifiers | 0;
      stringToUTF8(record.key || '', ptr + 32, 32);
    },

    // Sizes the canvas (its own pixels) and its box on the page: a whole
    // number of screen pixels per frame pixel where that fits, the largest
    // whole scale for scale 0, the given one for a fixed scale (or the
    // largest that fits, at least 1), and in full screen the largest size
    // with square pixels.
    layout: function() {
      var canvas = OMBIX.canvas;
      var shape = OMBIX.requester || OMBIX.display;
      if (!canvas || !shape) return;
      if (canvas.width !== shape.width) canvas.width = shape.width;
      if (canvas.height !== shape.height) canvas.height = shape.height;
      var stage = canvas.parentElement;
      var ratio = window.devicePixelRatio || 1;
      var fullscreen = stage && document.fullscreenElement === stage;
      var areaW, areaH;
      if (fullscreen) {
        areaW = window.innerWidth;
        areaH = window.innerHeight;
      } else {
        var top = stage ? stage.getBoundingClientRect().top + window.scrollY : 0;
        areaW = (stage && stage.clientWidth) || window.innerWidth;
        areaH = Math.max(shape.height / ratio, window.innerHeight - top - 8);
      }
      var fit = Math.min(areaW * ratio / shape.width, areaH * ratio / shape.height);
      var whole = Math.floor(fit);
      var scale;  // screen pixels per frame pixel
      if (fullscreen) {
        scale = fit;
      } else if (!OMBIX.requester && OMBIX.display.scale > 0) {
        scale = Math.max(1, Math.min(OMBIX.display.scale * Math.round(ratio), whole));
      } else {
        scale = whole >= 1 ? whole : fit;
      }
      canvas.style.width = (shape.width * scale / ratio) + 'px';
      canvas.style.height = (shape.height * scale / ratio) + 'px';
    },

    enterFullscreen: function() {
      var stage = OMBIX.canvas.parentElement;
      if (!stage || !stage.requestFullscreen || document.fullscreenElement === stage) return;
      try {
        var request = stage.requestFullscreen();
        // Refused without a recent user action: the page's own size then.
        if (request && request.catch) request.catch(function() { OMBIX.layout(); });
      } catch (e) {
        OMBIX.layout();
      }
    },

    context2d: function() {
      if (!OMBIX.context) OMBIX.context = OMBIX.canvas.getContext('2d', {alpha: false});
      return OMBIX.context;
    },

    blank: function() {
      var context = OMBIX.context2d();
      if (!context) return;
      context.fillStyle = '#000';
      context.fillRect(0, 0, OMBIX.canvas.width, OMBIX.canvas.height);
    },

    // --- the settings folders ---

    bytesToText: function(bytes) {
      var text = '';
      for (var i = 0; i < bytes.length; i += 8192) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      }
      return text;
    },

    textToBytes: function(text) {
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
      return bytes;
    },

    storageOf: function(folder) {
      try {
        return folder.session ? window.sessionStorage : window.localStorage;
      } catch (e) {
        return null;  // storage refused (privacy settings): memory only
      }
    },

    // The storage's files into the folder (the folder is made only when the
    // storage holds any, so a first visit starts without one).
    loadFolder: function(folder) {
      var storage = OMBIX.storageOf(folder);
      if (!storage) return;
      OMBIX.syncing = true;
      try {
        for (var i = 0; i < storage.length; ++i) {
          var key = storage.key(i);
          if (!key || key.indexOf(folder.prefix) !== 0) continue;
          var name = key.substring(folder.prefix.length);
          if (!name || name.indexOf('/') >= 0 || name === '.' || name === '..') continue;
          FS.mkdirTree(folder.path);
          FS.writeFile(folder.path + '/' + name, OMBIX.textToBytes(storage.getItem(key)));
        }
      } catch (e) {
        // What could not be read stays out; the viewer finds no file.
      } finally {
        OMBIX.syncing = false;
      }
    },

    // The folder's files into the storage, and storage entries of files that
    // are gone removed.
    storeFolder: function(folder) {
      var storage = OMBIX.storageOf(folder);
      if (!storage) return;
      var names = {};
      // Reading the files closes them again: those closes are not changes.
      OMBIX.syncing = true;
      try {
        FS.readdir(folder.path).forEach(function(name) {
          var path = folder.path + '/' + name;
          if (name === '.' || name === '..' || !FS.isFile(FS.stat(path).mode)) return;
          names[name] = true;
          var text = OMBIX.bytesToText(FS.readFile(path));
          if (storage.getItem(folder.prefix + name) !== text) storage.setItem(folder.prefix + name, text);
        });
      } catch (e) {
        // No folder yet, or the storage is full: what was stored stays.
        if (!(e instanceof FS.ErrnoError)) return;
      } finally {
        OMBIX.syncing = false;
      }
      var stale = [];
      for (var i = 0; i < storage.length; ++i) {
        var key = storage.key(i);
        if (key && key.indexOf(folder.prefix) === 0 && !names[key.substring(folder.prefix.length)]) stale.push(key);
      }
      stale.forEach(function(key) { storage.removeItem(key); });
    },

    touched: function(path) {
      if (OMBIX.syncing || !OMBIX.settings || typeof path !== 'string') return;
      if (path[0] !== '/') path = FS.cwd() + '/' + path;
      OMBIX.settings.forEach(function(folder) {
        if (path.indexOf(folder.path + '/') === 0) OMBIX.storeFolder(folder);
      });
    },
  },

  ombix_web_page_usable__deps: ['$OMBIX'],
  ombix_web_page_usable: function() {
    return OMBIX.canvas ? 1 : 0;
  },

  ombix_web_open_display__deps: ['$OMBIX'],
  ombix_web_open_display: function(width, height, scale, fullscreen, reason, reasonSize) {
    var context = OMBIX.context2d();
    if (!context) {
      stringToUTF8('the canvas has no 2D drawing context', reason, reasonSize);
      return 0;
    }
    OMBIX.display = {width: width, height: height, scale: scale, fullscreen: fullscreen !== 0};
    OMBIX.requester = null;
    OMBIX.target = 'viewer';
    OMBIX.queue.length = 0;
    OMBIX.layout();
    OMBIX.blank();
    if (fullscreen) {
      OMBIX.enterFullscreen();
    } else if (document.fullscreenElement && document.exitFullscreen) {
      document.exitFullscreen().catch(function() {});
    }
    return 1;
  },

  ombix_web_close_display__deps: ['$OMBIX'],
  ombix_web_close_display: function() {
    OMBIX.display = null;
    if (OMBIX.target === 'viewer') OMBIX.target = 'none';
    OMBIX.release();
  },

  ombix_web_download_png__deps: ['$OMBIX'],
  ombix_web_download_png: function(pixels, width, height, name) {
    // A canvas of its own, so the picture is the frame at its own size
    // whatever the page's scale.
    var picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    var bytes = new Uint8ClampedArray(HEAPU8.slice(pixels, pixels + width * height * 4).buffer);
    picture.getContext('2d').putImageData(new ImageData(bytes, width, height), 0, 0);
    var file = UTF8ToString(name);
    picture.toBlob(function(blob) {
      if (!blob) return;
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = file;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
    }, 'image/png');
  },

  ombix_web_set_title: function(title) {
    document.title = UTF8ToString(title);
  },

  ombix_web_present__deps: ['$OMBIX'],
  ombix_web_present: function(pixels, width, height) {
    var canvas = OMBIX.canvas;
    var context = OMBIX.context2d();
    if (!context || canvas.width !== width || canvas.height !== height) return;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
    Module['ombixCounters'].presents++;
  },

  ombix_web_refresh_count__deps: ['$OMBIX'],
  ombix_web_refresh_count: function() {
    return OMBIX.refreshes;
  },

  ombix_web_count_iteration: function() {
    Module['ombixCounters'].iterations++;
  },

  ombix_web_begin_requester__deps: ['$OMBIX'],
  ombix_web_begin_requester: function(width, height) {
    OMBIX.release();
    OMBIX.requester = {width: width, height: height};
    OMBIX.target = 'requester';
    OMBIX.queue.length = 0;
    OMBIX.pressed = 0;
    OMBIX.layout();
  },

  ombix_web_end_requester__deps: ['$OMBIX'],
  ombix_web_end_requester: function() {
    OMBIX.requester = null;
    OMBIX.target = OMBIX.display ? 'viewer' : 'none';
    OMBIX.queue.length = 0;
    if (OMBIX.display) {
      OMBIX.layout();
      OMBIX.blank();
    }
  },

  ombix_web_take_input__deps: ['$OMBIX'],
  ombix_web_take_input: function(ptr) {
    if (OMBIX.queue.length === 0) return 0;
    OMBIX.write(ptr, OMBIX.queue.shift());
    return 1;
  },

  ombix_web_wait_input__deps: ['$OMBIX'],
  ombix_web_wait_input: function(ptr) {
    Asyncify.handleSleep(function(wakeUp) {
      if (OMBIX.queue.length > 0) {
        OMBIX.write(ptr, OMBIX.queue.shift());
        wakeUp();
        return;
      }
      OMBIX.waiter = function(record) {
        OMBIX.write(ptr, record);
        wakeUp();
      };
    });
  },

  ombix_web_yield__deps: ['$OMBIX'],
  ombix_web_yield: function() {
    Asyncify.handleSleep(function(wakeUp) {
      if (document.hidden) {
        // A hidden page shows nothing: the loop rests until it shows again.
        OMBIX.frameWaiters.push(wakeUp);
        return;
      }
      OMBIX.turnWaiters.push(wakeUp);
      OMBIX.channel.port2.postMessage(0);
    });
  },

  ombix_web_yield_timer: function() {
    Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, 0); });
  },

  ombix_web_wait_frame__deps: ['$OMBIX'],
  ombix_web_wait_frame: function() {
    Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var timer = 0;
      var go = function() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        wakeUp();
      };
      OMBIX.frameWaiters.push(go);
      // Frames stop in a hidden page; the wait must end all the same.
      timer = setTimeout(go, 100);
    });
  },

  ombix_web_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, Math.max(0, ms)); });
  },

  ombix_web_now_ms: function() {
    return performance.timeOrigin + performance.now();
  },

  ombix_web_attach_settings__deps: ['$OMBIX', '$FS'],
  ombix_web_attach_settings: function(envFolder, envarcFolder) {
    if (OMBIX.settings) return;
    OMBIX.settings = [
      {path: UTF8ToString(envFolder), session: true, prefix: 'ombix ENV:'},
      {path: UTF8ToString(envarcFolder), session: false, prefix: 'ombix ENVARC:'},
    ];
    OMBIX.settings.forEach(OMBIX.loadFolder);
    // Every file closed, renamed or removed in a settings folder goes to the
    // storage at once (a save writes a temporary file and renames it).
    var close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function(stream) {
      var result = close.apply(this, arguments);
      OMBIX.touched(stream && stream.path);
      return result;
    };
    FS.rename = function(oldPath, newPath) {
      var result = rename.apply(this, arguments);
      OMBIX.touched(oldPath);
      OMBIX.touched(newPath);
      return result;
    };
    FS.unlink = function(path) {
      var result = unlink.apply(this, arguments);
      OMBIX.touched(path);
      return result;
    };
    // Another tab saved ENVARC: the next read here sees it.
    window.addEventListener('storage', function(e) {
      var folder = OMBIX.settings[1];
      if (e.storageArea !== OMBIX.storageOf(folder) || !e.key || e.key.indexOf(folder.prefix) !== 0) return;
      var name = e.key.substring(folder.prefix.length);
      if (!name || name.indexOf('/') >= 0 || name === '.' || name === '..') return;
      OMBIX.syncing = true;
      try {
        if (e.newValue === null) {
          FS.unlink(folder.path + '/' + name);
        } else {
          FS.mkdirTree(folder.path);
          FS.writeFile(folder.path + '/' + name, OMBIX.textToBytes(e.newValue));
        }
      } catch (err) {
        // A file that cannot be written stays as it was.
      } finally {
        OMBIX.syncing = false;
      }
    });
  },
});
