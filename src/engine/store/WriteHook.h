// A hook run after every finished write to the saved files (a store commit, an outbox line): the web
// build copies the files to the browser's persistent storage there.
#pragma once

namespace engine {

using WriteHook = void (*)();
inline WriteHook& after_write_hook() {
  static WriteHook hook = nullptr;
  return hook;
}
inline void written() {
  if (WriteHook hook = after_write_hook()) hook();
}

}  // namespace engine
