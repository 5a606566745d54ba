#pragma once
// The layer table (cmake/layers.txt) and the include check that holds the code to it: every
// include of one of our headers must stay inside the including file's layer or reach a
// layer it may use. Violations name the file and the line.
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct Layer {
  std::string name;
  std::vector<std::string> folders;  // relative to the source root, no trailing slash
  std::vector<std::string> uses;     // as written in the table
  std::vector<std::string> links;    // outside libraries; the build's business
  int line = 0;                      // of the table
};

class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Table {
 public:
  // Rows are "name | folders | may include | outside libraries", bottom layer first; '#'
  // starts a comment. A row may name only layers of earlier rows, so the table can hold no
  // circle. Throws TableError, naming source and line, on a malformed row.
  static Table parse(std::istream& in, std::string_view source);

  const std::vector<Layer>& layers() const { return layers_; }
  // The layer whose folder holds path (longest folder wins), or nullptr when none does.
  const Layer* layer_of(std::string_view path) const;
  // Whether from may include to: itself, what it names, and what those may in turn.
  bool may_use(const Layer& from, const Layer& to) const;

 private:
  std::vector<Layer> layers_;
  std::vector<std::vector<bool>> reach_;  // [from][to], the closure of the uses
};

struct Violation {
  std::string file;  // relative to the source root
  int line = 0;
  std::string included;
  std::string from_layer;
  std::string to_layer;
  // An outside library's header (SDL, OpenGL, SQLite, Bullet) included by a layer that does
  // not link the library; then to_layer is empty.
  std::string library;
  // "file:line: includes "x" of layer 'to', which layer 'from' may not use", or
  // "file:line: includes <x> of LIBRARY, which layer 'from' does not link"; for a header of
  // the operating system in a layer without OS in its row, "... of the operating system, ..."
  std::string message() const;
};

// Checks one file's text; path is relative to the source root. The headers of SDL, OpenGL
// (epoxy), SQLite and Bullet may be included only by a layer whose row links the library,
// and the operating system's (unistd.h, fcntl.h, sys/..., dlfcn.h, emscripten.h) only by a
// layer with OS in its last column.
std::vector<Violation> check_file(const Table& table, std::string_view path, std::istream& text);
// Checks every .h, .hpp, .cpp and .inl file under the table's folders, in path order.
std::vector<Violation> check_tree(const Table& table, const std::filesystem::path& root);

// Files that depend on each other round a circle. A header and its .cpp are one unit (the
// path without its extension); a unit depends on another when one of its files includes the
// other's header. Files in a circle can only be read, built and changed together.
struct Include {
  std::string file;  // relative to the source root
  int line = 0;
  std::string included;
};
struct Circle {
  std::vector<std::string> units;  // sorted
  std::vector<Include> includes;   // the includes that close it, in file and line order
  // "file circle: a, b, c (a.cpp:3 includes b.h; ...)"
  std::string message() const;
};
// The circles among the given includes, each once, in the order of their first unit. An
// include of a file's own header or of a unit outside the set is no edge.
std::vector<Circle> find_circles(const std::vector<Include>& includes);
// The .h, .hpp, .cpp and .inl files under the folders that no layer's folder holds (a file
// left beside the layer folders of content/, say): the build would compile none of them.
std::vector<std::string> files_in_no_layer(const Table& table, const std::filesystem::path& root,
                                           const std::vector<std::string>& folders);
// The includes of ours in every .h, .hpp, .cpp and .inl file under the folders, in path order.
std::vector<Include> includes_in_tree(const std::filesystem::path& root,
                                      const std::vector<std::string>& folders);

}  // namespace layers
