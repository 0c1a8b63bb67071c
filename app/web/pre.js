// Runs before the game starts in the page. The player's folder (the store, analytics.jsonl) lives
// in the browser's storage (IndexedDB): it is mounted and read back before main, and written back
// after each commit of the store (Module.pinflickPersist, which the game calls).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.XDG_DATA_HOME = '/persist';
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('pinflick-persist');
  FS.syncfs(true, function (err) {
    if (err) console.warn('pinflick: the saved progress could not be read back:', err);
    removeRunDependency('pinflick-persist');
  });
});

(function () {
  var busy = false;
  var again = false;
  Module.pinflickPersist = function persist() {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('pinflick: the progress could not be written to the browser storage:', err);
      Module.pinflickPersisted = (Module.pinflickPersisted || 0) + 1;
      if (again) {
        again = false;
        persist();
      }
    });
  };
})();
