// libFuzzer target: any bytes as a save file open as a working store, or are moved aside unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StoreFuzz.h"
#include "engine/store/SavedStore.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_dir = quiet_scratch_folder(argc, argv, "busline-store-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& entry : fs::directory_iterator(g_dir)) fs::remove_all(entry.path());
  const fs::path path = g_dir / "save.db";
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary) << input;
  {
    engine::SavedStore store(path);
    const fs::path moved = g_dir / "save.db.damaged-1";
    // Never deleted, never changed: either still in place or moved aside byte for byte.
    if (fs::exists(moved) ? read_bytes(moved) != input : !fs::exists(path)) std::abort();
    if (!store.can_save()) std::abort();  // a writable folder always gives a working store
    (void)store.get_int("TotalCash");
    (void)store.get_float("VolumeValue");
    store.set_int("TotalCash", 1000);
    store.set_float("VolumeValue", 0.5f);
    if (!store.can_save() || store.get_int("TotalCash") != 1000) std::abort();
  }
  engine::SavedStore again(path);
  if (again.get_int("TotalCash") != 1000 || again.get_float("VolumeValue") != 0.5f) std::abort();
  if (fs::exists(g_dir / "save.db.damaged-2")) std::abort();  // what it wrote is a valid store
  return 0;
}
