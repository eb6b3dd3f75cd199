// The browser side of the web platform, linked into the game (emscripten --js-library).
mergeInto(LibraryManager.library, {});
