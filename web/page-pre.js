// Runs inside the game's script before the runtime starts: options from the address, the
// save folder on IndexedDB, the tab that owns the save, and what the page reads of the game.
(function () {
  var page = (Module.qrPage = Module.qrPage || {});
  // The data folder as natively: $HOME/.local/share/quarry-rally (HOME is /home/web_user).
  var storageRoot = '/home/web_user/.local/share';
  var lockName = 'quarry-rally-save';

  page.log = [];
  page.errors = [];
  page.frames = 0;
  page.frameMs = [];
  page.loads = [];
  page.readOnly = false;
  page.exitCode = null;

  // The same options as on the command line: ?args=--autoplay%20--seed%207
  var query = new URLSearchParams(location.search);
  var args = query.get('args');
  Module.arguments = args ? args.trim().split(/\s+/).filter(Boolean) : [];

  function note(line, isError) {
    page.log.push(line);
    if (isError) console.warn(line);
    else console.log(line);
  }
  Module.print = function (line) { note(line, false); };
  Module.printErr = function (line) { note(line, true); };

  page.frame = function (ms, loadedScene) {
    page.frames++;
    if (page.frames === 1) {
      page.firstFrameAt = performance.now();
      if (page.onFirstFrame) page.onFirstFrame();
    }
    page.frameMs.push(ms);
    if (page.frameMs.length > 4000) page.frameMs.splice(0, 2000);
    if (loadedScene >= 0) page.loads.push({ scene: loadedScene, ms: ms, at: performance.now() });
    if (page.pendingSamples.length) samplePixels();
  };

  // Colours of the frame just drawn (before the browser clears it), for tests.
  page.pendingSamples = [];
  page.samplePixels = function () {
    return new Promise(function (done) { page.pendingSamples.push(done); });
  };
  function samplePixels() {
    var gl = GLctx, w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
    var px = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, px);
    var colours = new Set();
    for (var i = 0; i < px.length; i += 4 * 7) colours.add((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4));
    var result = { width: w, height: h, colours: colours.size };
    page.pendingSamples.splice(0).forEach(function (done) { done(result); });
  }
  // What notches, rounded corners and system bars cover, in page pixels from each edge
  // (left, top, right, bottom), measured again on every resize and rotation.
  page.insets = [0, 0, 0, 0];
  function measureInsets() {
    var probe = document.getElementById('safe-area');
    if (!probe) return;
    var style = getComputedStyle(probe);
    page.insets = ['paddingLeft', 'paddingTop', 'paddingRight', 'paddingBottom'].map(function (side) {
      return parseFloat(style[side]) || 0;
    });
  }
  window.addEventListener('resize', measureInsets);
  window.addEventListener('orientationchange', measureInsets);
  measureInsets();

  page.probe = function () {
    return JSON.parse(UTF8ToString(Module.ccall('qr_page_probe', 'number', [], [])));
  };
  page.finished = function (code) {
    page.exitCode = code;
    page.sync();
    if (page.onFinished) page.onFinished(code);
  };
  page.showText = function (text, isError) {
    note(text, isError);
    if (page.onText) page.onText(text, isError);
  };

  // Writes back to IndexedDB: one sync at a time, another one after it when more was written.
  // A sync is one IndexedDB transaction, so a page lost midway keeps the last whole copy.
  var syncing = false, again = false;
  page.syncIdle = function () { return !syncing && !again; };
  page.sync = function () {
    if (page.readOnly || !page.mounted) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) note('storage: cannot write the save to the browser: ' + err, true);
      if (again) { again = false; page.sync(); }
    });
  };
  page.persist = function () { page.sync(); };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') page.sync();
  });
  window.addEventListener('pagehide', function () { page.sync(); });

  // One tab owns the save; any other plays without writing it. The lock is the browser's
  // (held until the tab goes); where it is missing (a plain-http address from another device),
  // a lease in localStorage that the owner keeps fresh.
  function takeLock(done) {
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request(lockName, { ifAvailable: true }, function (lock) {
        done(!!lock);
        return lock ? new Promise(function () {}) : undefined;
      }).catch(function () { done(true); });
      return;
    }
    try {
      var me = Math.random().toString(36).slice(2);
      var key = lockName + '-lease';
      var held = JSON.parse(localStorage.getItem(key) || 'null');
      if (held && Date.now() - held.t < 3000) { done(false); return; }
      var renew = function () { localStorage.setItem(key, JSON.stringify({ id: me, t: Date.now() })); };
      renew();
      setInterval(renew, 1000);
      window.addEventListener('pagehide', function () { localStorage.removeItem(key); });
      done(true);
    } catch (e) {
      done(true);
    }
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('qr-storage');
    takeLock(function (owner) {
      page.readOnly = !owner;
      try {
        FS.mkdirTree(storageRoot);
        FS.mount(IDBFS, {}, storageRoot);
      } catch (e) {
        note('storage: no browser storage (' + e + '); progress lasts until the page closes', true);
        removeRunDependency('qr-storage');
        return;
      }
      FS.syncfs(true, function (err) {
        if (err) note('storage: cannot read the save from the browser: ' + err, true);
        else page.mounted = true;
        removeRunDependency('qr-storage');
      });
    });
  });
})();
