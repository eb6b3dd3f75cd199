// Names the phone build's files by their content, once the game is built: busline.js, .wasm and
// .data and the launcher get their content's hash in their names (busline.<hash>.wasm), the page
// names the launcher, the launcher the game's files, and the service worker lists them all under
// a build id made of the page's hash. A new build thus has new names for what changed and the
// same names for what did not, and a cache holding a name holds exactly that content. Each served
// file also gets its gzip twin.
// usage: node web/stamp.js WEB_SOURCE_DIR BUILD_DIR
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16);

// Written only when changed, so an unchanged file keeps its date (and the server's validators).
function put(file, bytes) {
  try {
    if (Buffer.from(bytes).equals(fs.readFileSync(file))) return;
  } catch { /* not there yet */ }
  const tmp = `${file}.tmp`;
  fs.writeFileSync(tmp, bytes);
  fs.renameSync(tmp, file);
}

// The named copy of `name` in `out`, a hard link where the file system allows.
function named(out, name) {
  const from = path.join(out, name);
  const ext = path.extname(name);
  const to = `${path.basename(name, ext)}.${hash(fs.readFileSync(from))}${ext}`;
  const target = path.join(out, to);
  if (!fs.existsSync(target)) {
    try {
      fs.linkSync(from, target);
    } catch {
      fs.copyFileSync(from, target);
    }
  }
  return to;
}

function substitute(text, marker, value, file) {
  if (!text.includes(marker)) throw new Error(`${file}: no ${marker} to fill in`);
  return text.split(marker).join(value);
}

function stamp(web, out) {
  const files = {};
  for (const name of ['busline.js', 'busline.wasm', 'busline.data']) files[name] = named(out, name);
  const launcher = substitute(fs.readFileSync(path.join(web, 'launcher.js'), 'utf8'), '{/*FILES*/}',
    JSON.stringify(files), 'launcher.js');
  const launcherName = `launcher.${hash(launcher)}.js`;
  if (!fs.existsSync(path.join(out, launcherName))) put(path.join(out, launcherName), launcher);
  const page = substitute(fs.readFileSync(path.join(web, 'index.html'), 'utf8'), 'src="launcher.js"',
    `src="${launcherName}"`, 'index.html');
  put(path.join(out, 'index.html'), page);
  const build = hash(page);
  const versionedFiles = [launcherName, files['busline.js'], files['busline.wasm'], files['busline.data']];
  let worker = fs.readFileSync(path.join(web, 'sw.js'), 'utf8');
  worker = substitute(worker, "'BUILD_ID'", JSON.stringify(build), 'sw.js');
  worker = substitute(worker, '[/*VERSIONED*/]', JSON.stringify(versionedFiles), 'sw.js');
  put(path.join(out, 'sw.js'), worker);
  fs.copyFileSync(path.join(web, 'manifest.webmanifest'), path.join(out, 'manifest.webmanifest'));

  // Named files of earlier builds go; what this build names stays.
  const keep = new Set(versionedFiles.flatMap((f) => [f, `${f}.gz`]));
  for (const f of fs.readdirSync(out))
    if (/^(busline|launcher)\.[0-9a-f]{16}\.[a-z]+(\.gz)?$/.test(f) && !keep.has(f)) fs.unlinkSync(path.join(out, f));
  // The unnamed forms are the compiler's outputs, never served to a page now.
  for (const f of ['busline.js.gz', 'busline.wasm.gz', 'busline.data.gz', 'launcher.js', 'launcher.js.gz'])
    fs.rmSync(path.join(out, f), { force: true });

  for (const f of ['index.html', 'sw.js', 'manifest.webmanifest', ...versionedFiles]) {
    const gz = path.join(out, `${f}.gz`);
    // A named file's twin is made once: the name says the content is the same.
    if (versionedFiles.includes(f) && fs.existsSync(gz)) continue;
    put(gz, zlib.gzipSync(fs.readFileSync(path.join(out, f)), { level: 9 }));
  }
  return { build, files: versionedFiles };
}

module.exports = { stamp };
if (require.main === module) {
  const [web, out] = process.argv.slice(2);
  const { build, files } = stamp(path.resolve(web), path.resolve(out));
  const size = (f) => fs.statSync(path.join(out, f)).size;
  console.log(`web: build ${build}: ${files.map((f) => `${f} ${size(f)} (${size(`${f}.gz`)} gzipped)`).join(', ')}`);
}
