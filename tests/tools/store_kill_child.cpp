// Test helper: writes "K<i>" = i into a saved store and reports each finished write, until killed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/store/SavedStore.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s STORE_PATH COUNT\n", argv[0]);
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
