// dm_layer_check TABLE ROOT [FOLDER...]: prints every include that leaves the layer table,
// one per line as file:line, every file circle among the files under the FOLDERs and every
// file there that no layer holds, and exits 1 when there is any (2 when the table itself is
// malformed).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/layer_check/layers.h"

namespace {

// The README shows the table for readers: each of its rows must be there as written, so the
// copy cannot drift from the one the build reads. Returns the rows it lacks.
int readme_rows_missing(const char* table_path, const std::string& root) {
  std::ifstream readme(root + "/README.md");
  if (!readme) return 0;  // no README in this tree (a test's scratch tree)
  std::stringstream text;
  text << readme.rdbuf();
  const std::string shown = text.str();
  std::ifstream table(table_path);
  int missing = 0;
  for (std::string row; std::getline(table, row);) {
    if (row.empty() || row[0] == '#') continue;
    if (shown.find("\n" + row + "\n") == std::string::npos) {
      std::cerr << root << "/README.md: the layer table lacks the row of " << table_path << ": " << row
                << "\n";
      ++missing;
    }
  }
  return missing;
}

}  // namespace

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
    const auto stray = layers::files_in_no_layer(table, argv[2], folders);
    for (const auto& f : stray)
      std::cerr << f << ": in no layer's folder (the build compiles it into nothing; move it into one)\n";
    if (!found.empty()) std::cerr << found.size() << " include(s) cross the layer table " << argv[1] << "\n";
    if (!circles.empty()) std::cerr << circles.size() << " file circle(s)\n";
    const int readme_missing = readme_rows_missing(argv[1], argv[2]);
    if (!found.empty() || !circles.empty() || !stray.empty() || readme_missing > 0) return 1;
    std::cout << "layers: every include keeps to " << argv[1];
    if (!folders.empty()) std::cout << ", with no file circle";
    std::cout << "\n";
    return 0;
  } catch (const layers::TableError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
