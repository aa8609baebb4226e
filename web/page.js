// The page around the game: WebGL 2 check, loading bar, messages.
(function () {
  var loading = document.getElementById('loading');
  var barFill = document.getElementById('bar-fill');
  var loadingText = document.getElementById('loading-text');
  var message = document.getElementById('message');
  var canvas = document.getElementById('canvas');

  // The game's own text (usage, errors) keeps its lines; the page's wraps.
  function showMessage(text, keepLines) {
    loading.hidden = true;
    message.style.whiteSpace = keepLines ? 'pre' : 'pre-wrap';
    message.textContent = text;
    message.hidden = false;
  }

  var probe = document.createElement('canvas');
  if (!window.WebAssembly || !probe.getContext('webgl2')) {
    showMessage('Quarry Rally needs WebGL 2, which this browser does not offer or has switched off.\n\n' +
      'Try a current browser, and check that its hardware acceleration is on.');
    window.qrNoWebGL2 = true;
    return;
  }

  // Pinch-zoom and double-tap zoom on browsers that ignore the viewport's user-scalable=no.
  ['gesturestart', 'gesturechange', 'dblclick'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
  document.addEventListener('touchmove', function (e) { e.preventDefault(); }, { passive: false });

  var page = { started: performance.now() };
  window.Module = {
    canvas: canvas,
    qrPage: page,
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) barFill.style.width = Math.round((100 * Number(m[1])) / Number(m[2])) + '%';
      if (text) loadingText.textContent = text.replace(/\s*\(.*\)$/, '');
    },
    monitorRunDependencies: function (left) {
      if (left === 0) barFill.style.width = '100%';
    },
  };
  page.onFirstFrame = function () { loading.hidden = true; };
  page.onText = function (text, isError) { if (isError || page.frames === 0) showMessage(text, true); };
  window.addEventListener('error', function (e) {
    if (page.frames === 0) showMessage('Quarry Rally could not start: ' + (e.message || e));
  });

  var script = document.createElement('script');
  script.src = 'quarry-rally.js';
  script.async = true;
  script.onerror = function () { showMessage('Quarry Rally could not load its files. Reload the page to try again.'); };
  document.body.appendChild(script);
})();
