// The node runner: the temporary folder of the calling shell, since every emscripten process has
// the same pid and parallel runs would otherwise share scratch folders.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (process.env['TMPDIR']) ENV['TMPDIR'] = process.env['TMPDIR'];
});
