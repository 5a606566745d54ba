// dm_layer_check TABLE ROOT [FOLDER...]: prints every include that leaves the layer table,
// one per line as file:line, and every file circle among the files under the FOLDERs, and
// exits 1 when there is any (2 when the table itself is malformed).
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/layer_check/layers.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: dm_layer_check TABLE ROOT [FOLDER...]\n";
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
    const std::vector<std::string> folders(argv + 3, argv + argc);
    const auto circles = layers::find_circles(layers::includes_in_tree(argv[2], folders));
    for (const auto& c : circles) std::cerr << c.message() << "\n";
    if (!found.empty()) std::cerr << found.size() << " include(s) cross the layer table " << argv[1] << "\n";
    if (!circles.empty()) std::cerr << circles.size() << " file circle(s)\n";
    if (!found.empty() || !circles.empty()) return 1;
    std::cout << "layers: every include keeps to " << argv[1];
    if (!folders.empty()) std::cout << ", with no file circle";
    std::cout << "\n";
    return 0;
  } catch (const layers::TableError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
