// Test helper: writes "K<i>" = i into a saved store and reports each finished write, until killed;
// or, given a moment ("level" or "purchase"), writes what the game saves then, reports it and waits
// to be killed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/store/SavedStore.h"

namespace {

// The writes of a moment of play, in the game's order, over a store holding earlier progress.
void play_moment(engine::SavedStore& store, const char* moment) {
  if (std::strcmp(moment, "level") == 0) {
    store.set_int("Level0", 1);
    store.set_int("TotalCash", store.get_int("TotalCash") + 1000);
  } else {
    store.set_int("TotalCash", store.get_int("TotalCash") - 3000);
    store.set_int("Vehicle2", 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[2], "--moment") == 0) {
    // STORE_PATH --moment level|purchase SETTLE_MS: earlier progress, time to settle, then the moment.
    engine::SavedStore store(argv[1]);
    store.set_int("TotalCash", 5000);
    store.set_int("Vehicle0", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));
    play_moment(store, argv[3]);
    std::printf("%s\n", store.can_save() ? "saved" : "not saved");
    std::fflush(stdout);
    for (;;) pause();
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s STORE_PATH COUNT | STORE_PATH --moment level|purchase SETTLE_MS\n", argv[0]);
    return 2;
  }
  engine::SavedStore store(argv[1]);
  const int count = std::atoi(argv[2]);
  for (int i = 0; i < count; ++i) {
    std::string key = "K";
    key += std::to_string(i);
    store.set_int(key, i);
    std::printf("%d\n", i);
    std::fflush(stdout);  // the parent may kill us any moment now; it must know this write returned
  }
  return 0;
}
