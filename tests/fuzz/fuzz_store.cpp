// The progress store opened on arbitrary bytes: it opens and takes writes, or it refuses
// (damaged, unavailable) without touching the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Memory-backed where there is one: the close's checkpoint syncs, which on a disk would
  // cost more than the rest of the run.
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    auto d = base / ("dm-fuzz-store-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  const auto file = dir / "progress.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  static eng::Log* const log = [] {
    auto* l = new eng::Log;
    l->set_echo(false);
    return l;
  }();
  auto opened = eng::SqliteStore::open(file, log);
  if (!opened.store) {
    std::ifstream in(file, std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (after != bytes) __builtin_trap();  // a refused file is left as it was
    return 0;
  }
  {
    eng::Store::Batch batch(*opened.store);
    opened.store->add_saturating("TotalCoins", 600);
    opened.store->set("Car3", 1);
  }
  opened.store->all();
  return 0;
}
