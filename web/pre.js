// Runs before the game starts: the saves folder is IndexedDB storage, read in before the store opens.
// An entry there that cannot be read (not a file or folder as the storage writes them) would stop
// the whole read, and a store started fresh on top would later write over it: such entries are
// first kept aside, in the database "busline-kept-aside", and taken out of the saves, and the
// player is told. If the read still fails, every entry is kept aside and the game starts fresh;
// only if nothing can be kept aside does the session stay in memory, saying so.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var MOUNT = '/saves';
  ENV['XDG_DATA_HOME'] = MOUNT;
  FS.mkdir(MOUNT);
  FS.mount(IDBFS, {}, MOUNT);
  addRunDependency('busline-saves');

  var tell = function (text) {
    console.warn('busline: ' + text);
    if (typeof Module['savesNotice'] === 'function') Module['savesNotice'](text);
  };
  var readable = function (key, value) {
    if (typeof key !== 'string' || key.indexOf(MOUNT + '/') !== 0) return false;
    if (key.split('/').some(function (p) { return p === '.' || p === '..'; })) return false;
    if (!value || typeof value !== 'object') return false;
    if (!(value.timestamp instanceof Date) || !isFinite(value.timestamp.getTime())) return false;
    if (typeof value.mode !== 'number') return false;
    if (FS.isDir(value.mode)) return true;
    // The storage keeps a file's bytes as the typed array it had (Uint8Array, or Int8Array where
    // the game's memory wrote them).
    return FS.isFile(value.mode) && ArrayBuffer.isView(value.contents);
  };
  // The entries of the saves' store that `pick` chooses (given each key and value), with the
  // journal and log of a chosen file, copied to the aside database, then deleted from the saves;
  // calls back with how many, or an error (and then deletes nothing).
  var keepAside = function (pick, why, callback) {
    IDBFS.getDB(MOUNT, function (err, db) {
      if (err) return callback(err);
      var all = [];
      try {
        var read = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME).openCursor();
        read.onerror = function (e) { e.preventDefault(); callback(read.error); };
        read.onsuccess = function () {
          var cursor = read.result;
          if (cursor) {
            all.push({ key: cursor.primaryKey, value: cursor.value });
            cursor.continue();
            return;
          }
          var chosen = {};
          all.forEach(function (f) { if (pick(f.key, f.value)) chosen[f.key] = true; });
          var found = all.filter(function (f) {
            var k = String(f.key);
            return chosen[k] || ['-wal', '-shm', '-journal'].some(function (end) {
              return k.length > end.length && k.slice(-end.length) === end && chosen[k.slice(0, -end.length)];
            });
          });
          if (found.length) store(db, found);
          else callback(null, 0);
        };
      } catch (e) {
        callback(e);
      }
    });
    var store = function (db, found) {
      var open = indexedDB.open('busline-kept-aside', 1);
      open.onupgradeneeded = function () { open.result.createObjectStore('entries'); };
      open.onerror = function (e) { e.preventDefault(); callback(open.error); };
      open.onsuccess = function () {
        var aside = open.result;
        var when = new Date();
        try {
          var t = aside.transaction(['entries'], 'readwrite');
          found.forEach(function (f) {
            t.objectStore('entries').put({ key: f.key, value: f.value, when: when, why: why }, when.toISOString() + ' ' + String(f.key));
          });
          t.oncomplete = function () {
            aside.close();
            var d = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
            found.forEach(function (f) { d.objectStore(IDBFS.DB_STORE_NAME).delete(f.key); });
            d.oncomplete = function () { callback(null, found.length); };
            d.onerror = function (e) { e.preventDefault(); callback(d.error); };
          };
          t.onerror = function (e) { e.preventDefault(); aside.close(); callback(t.error); };
        } catch (e) {
          aside.close();
          callback(e);
        }
      };
    };
  };
  var emptyFolder = function (path) {
    FS.readdir(path).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var p = path + '/' + name;
      if (FS.isDir(FS.stat(p).mode)) {
        emptyFolder(p);
        FS.rmdir(p);
      } else {
        FS.unlink(p);
      }
    });
  };
  var AWAY = 'Your saved progress could not be read. It was kept aside, and a new save was started.';
  var readAll = function (keptBefore) {
    FS.syncfs(true, function (err) {
      if (!err) {
        if (keptBefore) tell(AWAY);
        removeRunDependency('busline-saves');
        return;
      }
      console.warn('busline: reading the saves from IndexedDB failed: ' + err);
      keepAside(function () { return true; }, 'the saves could not be read: ' + err, function (err2) {
        try {
          emptyFolder(MOUNT);
        } catch (e) { /* what was read in stays; it is not written back below */ }
        if (err2) {
          // Nothing could be set aside: what is there must not be written over.
          Module['bl_saves_unread'] = true;
          tell('Your saved progress could not be read, so what you do now will not be kept: ' + err2);
        } else {
          tell(AWAY);
        }
        removeRunDependency('busline-saves');
      });
    });
  };
  keepAside(function (key, value) { return !readable(key, value); }, 'an entry that is not a file or folder',
    function (err, kept) {
      if (err) console.warn('busline: checking the saves in IndexedDB failed: ' + err);
      readAll(kept > 0);
    });
});
