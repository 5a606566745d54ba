#pragma once
// Reading the scenes' data files (TOML). Every read names its field; a missing or malformed
// field, or a field nobody reads, stops the load with a DataError naming the file, the line
// and what is wrong, so a level designer's typo never passes silently.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace toml {
inline namespace v3 {
class table;
class node;
}  // namespace v3
}  // namespace toml

namespace content {

// A data file the scenes are built from is missing or malformed. what() names the file,
// the line and the fault.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the data files are: the folder the data search path picks (--data-root,
// $DM_DATA_DIR, beside the executable, the install prefix, $XDG_DATA_DIRS).
std::filesystem::path data_dir();

class Table {
 public:
  Table(std::shared_ptr<const std::string> file, const toml::table* table, std::string where);

  bool has(const std::string& key) const;
  double number(const std::string& key) const;
  double number_or(const std::string& key, double fallback) const;
  // number with a range check (inclusive).
  double number_in(const std::string& key, double min, double max) const;
  double number_in_or(const std::string& key, double min, double max, double fallback) const;
  long long integer(const std::string& key) const;
  long long integer_in(const std::string& key, long long min, long long max) const;
  std::string string(const std::string& key) const;
  std::string string_or(const std::string& key, std::string fallback) const;
  bool boolean_or(const std::string& key, bool fallback) const;
  // [x, y] and [x, y, z] number arrays; colours are [r, g, b] or [r, g, b, a], each 0..1.
  eng::Vec2 vec2(const std::string& key) const;
  eng::Vec3 vec3(const std::string& key) const;
  eng::Vec3 vec3_or(const std::string& key, eng::Vec3 fallback) const;
  eng::Color color(const std::string& key) const;
  eng::Color color_or(const std::string& key, eng::Color fallback) const;
  // Arrays of [x, z] pairs / of numbers / of strings.
  std::vector<eng::Vec2> points(const std::string& key, std::size_t min_count = 0) const;
  std::vector<double> numbers(const std::string& key) const;
  std::vector<std::string> strings(const std::string& key) const;
  Table table(const std::string& key) const;
  std::optional<Table> table_if(const std::string& key) const;
  // An array of tables ([[key]]); at least min_count of them.
  std::vector<Table> tables(const std::string& key, std::size_t min_count = 0) const;

  // Throws for every field of this table that was never read.
  void finish() const;
  [[noreturn]] void fail(const std::string& key, const std::string& message) const;
  [[noreturn]] void fail_here(const std::string& message) const;
  int line() const;
  const std::string& file() const { return *file_; }

 private:
  const toml::node* field(const std::string& key) const;
  const toml::node& require(const std::string& key) const;
  int line_of(const toml::node* node) const;

  std::shared_ptr<const std::string> file_;
  const toml::table* table_;
  std::string where_;
  mutable std::set<std::string> used_;
};

// A parsed data file; keeps the document alive for its Tables.
class DataFile {
 public:
  // Throws DataError when the file is missing or is not valid TOML.
  static DataFile load(const std::filesystem::path& path);
  Table root() const;
  const std::string& name() const { return *name_; }

 private:
  std::shared_ptr<const std::string> name_;
  std::shared_ptr<toml::table> doc_;
};

}  // namespace content
