// dm_layer_check TABLE ROOT: prints every include that leaves the layer table, one per line
// as file:line, and exits 1 when there is any (2 when the table itself is malformed).
#include <fstream>
#include <iostream>

#include "tools/layer_check/layers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dm_layer_check TABLE ROOT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 2;
  }
  try {
    const auto table = layers::Table::parse(in, argv[1]);
    const auto found = layers::check_tree(table, argv[2]);
    for (const auto& v : found) std::cerr << v.message() << "\n";
    if (!found.empty()) {
      std::cerr << found.size() << " include(s) cross the layer table " << argv[1] << "\n";
      return 1;
    }
    std::cout << "layers: every include keeps to " << argv[1] << "\n";
    return 0;
  } catch (const layers::TableError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
