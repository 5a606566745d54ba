// The map and levels loader on arbitrary bytes: a DataError naming the file and line is the
// only acceptable failure.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "content/data/map_data.h"
#include "content/scenes/scenes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/dm-fuzz-map-" + std::to_string(getpid()) + ".toml";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    content::load_map_data(path);
  } catch (const content::DataError&) {
  }
  return 0;
}
