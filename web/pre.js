// Runs before the game starts: the saves folder is IndexedDB storage, read in before the store opens.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['XDG_DATA_HOME'] = '/saves';
  FS.mkdir('/saves');
  FS.mount(IDBFS, {}, '/saves');
  addRunDependency('busline-saves');
  FS.syncfs(true, function (err) {
    // Saves that could not be read must not be overwritten by a fresh store: this session's
    // writes stay in memory only.
    if (err) {
      console.warn('busline: reading the saves from IndexedDB failed, so none are written back: ' + err);
      Module['bl_saves_unread'] = true;
    }
    removeRunDependency('busline-saves');
  });
});
