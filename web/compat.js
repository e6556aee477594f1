// Debian's SDL 2.26 asks its Emscripten for a helper that Emscripten 3.1.6 does not have yet:
// browsers start Web Audio suspended until the person touches the page, so the context SDL
// opens resumes at the first touch, click or key.
function autoResumeAudioContext(ctx, elements) {
  if (!elements) elements = [document, document.getElementById('canvas')];
  ['keydown', 'mousedown', 'touchstart', 'pointerdown'].forEach(function(event) {
    elements.forEach(function(element) {
      if (!element) return;
      var resume = function() {
        if (ctx.state === 'suspended') ctx.resume();
        element.removeEventListener(event, resume, true);
      };
      element.addEventListener(event, resume, true);
    });
  });
}

// SDL's Web Audio callback calls its C function through dynCall, which this Emscripten leaves
// out of the page unless asked in a way its build lines cannot quote; the table does the same.
function dynCall(sig, ptr, args) {
  var f = typeof getWasmTableEntry === 'function' ? getWasmTableEntry(ptr) : wasmTable.get(ptr);
  return f.apply(null, args || []);
}
