// Runs before the game starts: the saves folder is IndexedDB storage, read in before the store opens.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['XDG_DATA_HOME'] = '/saves';
  FS.mkdir('/saves');
  FS.mount(IDBFS, {}, '/saves');
  addRunDependency('busline-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('busline: reading the saves from IndexedDB failed: ' + err);
    removeRunDependency('busline-saves');
  });
});
