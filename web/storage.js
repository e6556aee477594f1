// The game's data folder (progress store, save file, window settings, reports) lives in the
// browser's persistent storage: IndexedDB through Emscripten's IDBFS, mounted at /data and
// read back before the game starts. Every write to the file system is noted, and after the
// frame it happened in (the view calls syncIfWritten) the changed files go to IndexedDB, so
// what the desktop makes durable on disk is durable in the browser at the same points.
// Storage the browser refuses (private modes, a full quota, no IndexedDB) is a warning on the
// page; the game then plays on with progress kept in memory only.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  var dir = '/data';
  var warn = function(text) {
    if (Module.cellbreakNotice) Module.cellbreakNotice(text, 'warning');
    console.warn(text);
  };
  var storage = Module.cellbreakStorage = {
    dir: dir, ok: true, loaded: false, written: false, busy: false, syncs: 0, failures: 0,
    warned: false,
  };
  ENV.XDG_DATA_HOME = dir;
  FS.mkdir(dir);
  var refuse = function(why) {
    storage.ok = false;
    if (!storage.warned) {
      storage.warned = true;
      warn('cellbreak: warning: the browser refused its storage (' + why +
           '); progress will not be kept after this page closes');
    }
  };
  // Without IndexedDB at all, IDBFS would abort the whole page at its first sync: the folder
  // stays in memory instead.
  var idb = typeof indexedDB !== 'undefined' ? indexedDB
      : typeof window === 'object' ? (window.indexedDB || window.webkitIndexedDB) : undefined;
  if (!idb) {
    refuse('no IndexedDB');
    return;
  }
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    refuse(String(e && e.message || e));
    return;
  }
  ['write', 'rename', 'unlink', 'rmdir', 'mkdir', 'truncate', 'ftruncate', 'symlink'].forEach(
    function(name) {
      var original = FS[name];
      FS[name] = function() {
        storage.written = true;
        return original.apply(FS, arguments);
      };
    });
  storage.syncIfWritten = function() {
    if (!storage.ok || !storage.loaded || !storage.written || storage.busy) return;
    storage.written = false;
    storage.busy = true;
    FS.syncfs(false, function(err) {
      storage.busy = false;
      if (err) {
        storage.failures++;
        refuse(String(err && err.message || err));
        return;
      }
      storage.syncs++;
      // Written again while this one ran (a hidden page may draw no further frame).
      if (storage.written) storage.syncIfWritten();
    });
  };
  addRunDependency('cellbreak-storage');
  try {
    FS.syncfs(true, function(err) {
      if (err) refuse(String(err && err.message || err));
      storage.loaded = true;
      storage.written = false;
      removeRunDependency('cellbreak-storage');
    });
  } catch (e) {
    refuse(String(e && e.message || e));
    storage.loaded = true;
    removeRunDependency('cellbreak-storage');
  }
});
