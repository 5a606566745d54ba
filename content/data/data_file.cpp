/*
 * Parses a TOML file and hands out typed, checked reads of its tables. DataFile owns the parsed
 * document; a Table points into it and carries the file name and its dotted position for error
 * messages. Reads go through require or a fallback variant and record the key as used, and a wrong
 * type or range throws DataError. The caller reads all the fields it knows and then calls finish,
 * which rejects whatever is left.
 */
#include "content/data/data_file.h"

#include <toml++/toml.h>

#include <cmath>

#include "engine/paths/data_root.h"
#include "engine/platform/files/file_io.h"

namespace content {

std::filesystem::path data_dir() { return eng::data_files_dir(); }

// Shares ownership of the file name but only borrows the table, so the DataFile it came from must
// outlive it.
Table::Table(std::shared_ptr<const std::string> file, const toml::table* table, std::string where)
    : file_(std::move(file)), table_(table), where_(std::move(where)) {}

// An absent node, or one without a source position, is reported at the table's own line.
int Table::line_of(const toml::node* node) const {
  if (node && node->source().begin.line > 0) return static_cast<int>(node->source().begin.line);
  return line();
}

int Table::line() const { return static_cast<int>(table_->source().begin.line); }

void Table::fail(const std::string& key, const std::string& message) const {
  const toml::node* n = table_->get(key);
  throw DataError(*file_ + " line " + std::to_string(line_of(n)) + ": " + where_ +
                  (where_.empty() ? "" : ".") + key + ": " + message);
}

void Table::fail_here(const std::string& message) const {
  throw DataError(*file_ + " line " + std::to_string(line()) + ": " + (where_.empty() ? "" : where_ + ": ") +
                  message);
}

// Marks the key before the lookup, so a field that then fails its check still counts as read.
const toml::node* Table::field(const std::string& key) const {
  used_.insert(key);
  return table_->get(key);
}

const toml::node& Table::require(const std::string& key) const {
  const toml::node* n = field(key);
  if (!n) fail_here("missing field '" + key + "'");
  return *n;
}

// Does not mark the key: a field that is only probed with has is still reported by finish.
bool Table::has(const std::string& key) const { return table_->contains(key); }

// Accepts integers as well as floats, so 5 and 5.0 read alike. TOML also allows inf and nan, which
// are refused here; the range check in number_in relies on that, as nan would pass both of its
// comparisons.
double Table::number(const std::string& key) const {
  const toml::node& n = require(key);
  if (auto v = n.value<double>(); v && (n.is_floating_point() || n.is_integer())) {
    if (!std::isfinite(*v)) fail(key, "must be a finite number");
    return *v;
  }
  fail(key, "must be a number");
}

// The fallback covers absence only: a field that is present but malformed still throws.
double Table::number_or(const std::string& key, double fallback) const {
  return has(key) ? number(key) : (used_.insert(key), fallback);
}

double Table::number_in(const std::string& key, double min, double max) const {
  const double v = number(key);
  if (v < min || v > max) fail(key, "must be between " + std::to_string(min) + " and " + std::to_string(max));
  return v;
}

// The fallback is returned without a range check, so it may lie outside min and max on purpose.
double Table::number_in_or(const std::string& key, double min, double max, double fallback) const {
  if (!has(key)) {
    used_.insert(key);
    return fallback;
  }
  return number_in(key, min, max);
}

// Looks at the TOML type, not the value, so 3.0 is refused although it is whole.
long long Table::integer(const std::string& key) const {
  const toml::node& n = require(key);
  if (!n.is_integer()) fail(key, "must be a whole number");
  return *n.value<long long>();
}

long long Table::integer_in(const std::string& key, long long min, long long max) const {
  const long long v = integer(key);
  if (v < min || v > max) fail(key, "must be from " + std::to_string(min) + " to " + std::to_string(max));
  return v;
}

std::string Table::string(const std::string& key) const {
  const toml::node& n = require(key);
  if (!n.is_string()) fail(key, "must be a string");
  return *n.value<std::string>();
}

std::string Table::string_or(const std::string& key, std::string fallback) const {
  return has(key) ? string(key) : (used_.insert(key), std::move(fallback));
}

bool Table::boolean_or(const std::string& key, bool fallback) const {
  if (!has(key)) {
    used_.insert(key);
    return fallback;
  }
  const toml::node& n = require(key);
  if (!n.is_boolean()) fail(key, "must be true or false");
  return *n.value<bool>();
}

namespace {
// Takes the node apart from the key so that points can check each inner array while errors still
// name the outer field. An empty array gives an empty vector; callers that need a length check it
// themselves.
std::vector<double> numbers_of(const Table& t, const std::string& key, const toml::node& n) {
  const toml::array* a = n.as_array();
  if (!a) t.fail(key, "must be an array of numbers");
  std::vector<double> out;
  for (const toml::node& e : *a) {
    if (!(e.is_integer() || e.is_floating_point())) t.fail(key, "must be an array of numbers");
    out.push_back(*e.value<double>());
    if (!std::isfinite(out.back())) t.fail(key, "must hold finite numbers");
  }
  return out;
}
}  // namespace

std::vector<double> Table::numbers(const std::string& key) const {
  return numbers_of(*this, key, require(key));
}

eng::Vec2 Table::vec2(const std::string& key) const {
  auto v = numbers(key);
  if (v.size() != 2) fail(key, "must be [x, y]");
  return {static_cast<float>(v[0]), static_cast<float>(v[1])};
}

eng::Vec3 Table::vec3(const std::string& key) const {
  auto v = numbers(key);
  if (v.size() != 3) fail(key, "must be [x, y, z]");
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

eng::Vec3 Table::vec3_or(const std::string& key, eng::Vec3 fallback) const {
  if (!has(key)) {
    used_.insert(key);
    return fallback;
  }
  return vec3(key);
}

eng::Color Table::color(const std::string& key) const {
  auto v = numbers(key);
  if (v.size() != 3 && v.size() != 4) fail(key, "must be [r, g, b] or [r, g, b, a]");
  for (double c : v)
    if (c < 0 || c > 1) fail(key, "colour channels run from 0 to 1");
  // Alpha is opaque when only three channels are given.
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
          v.size() == 4 ? static_cast<float>(v[3]) : 1.f};
}

eng::Color Table::color_or(const std::string& key, eng::Color fallback) const {
  if (!has(key)) {
    used_.insert(key);
    return fallback;
  }
  return color(key);
}

// Each element must itself be an array of exactly two numbers. The count is checked last, so a
// malformed point is reported before a short list.
std::vector<eng::Vec2> Table::points(const std::string& key, std::size_t min_count) const {
  const toml::node& n = require(key);
  const toml::array* a = n.as_array();
  if (!a) fail(key, "must be an array of [x, z] points");
  std::vector<eng::Vec2> out;
  for (const toml::node& e : *a) {
    auto v = numbers_of(*this, key, e);
    if (v.size() != 2) fail(key, "each point must be [x, z]");
    out.push_back({static_cast<float>(v[0]), static_cast<float>(v[1])});
  }
  if (out.size() < min_count) fail(key, "needs at least " + std::to_string(min_count) + " points");
  return out;
}

std::vector<std::string> Table::strings(const std::string& key) const {
  const toml::node& n = require(key);
  const toml::array* a = n.as_array();
  if (!a) fail(key, "must be an array of strings");
  std::vector<std::string> out;
  for (const toml::node& e : *a) {
    if (!e.is_string()) fail(key, "must be an array of strings");
    out.push_back(*e.value<std::string>());
  }
  return out;
}

// The child starts with its own empty set of used keys, and the parent only notes that the child
// was fetched. Each nested table therefore needs its own finish call.
Table Table::table(const std::string& key) const {
  const toml::node& n = require(key);
  const toml::table* t = n.as_table();
  if (!t) fail(key, "must be a table");
  return Table(file_, t, where_.empty() ? key : where_ + "." + key);
}

std::optional<Table> Table::table_if(const std::string& key) const {
  if (!has(key)) {
    used_.insert(key);
    return std::nullopt;
  }
  return table(key);
}

// The key must be present even when min_count is 0; an empty array then satisfies it. Entries are
// numbered from 0 in error messages, so the second [[fire]] is "fire[1]".
std::vector<Table> Table::tables(const std::string& key, std::size_t min_count) const {
  const toml::node& n = require(key);
  const toml::array* a = n.as_array();
  if (!a) fail(key, "must be an array of tables ([[" + key + "]])");
  std::vector<Table> out;
  std::size_t i = 0;
  for (const toml::node& e : *a) {
    const toml::table* t = e.as_table();
    if (!t) fail(key, "must be an array of tables ([[" + key + "]])");
    out.emplace_back(file_, t, (where_.empty() ? key : where_ + "." + key) + "[" + std::to_string(i++) + "]");
  }
  if (out.size() < min_count)
    fail(key,
         "needs at least " + std::to_string(min_count) + " entries, found " + std::to_string(out.size()));
  return out;
}

// Call it after the last read, since keys read later would be reported as unknown. It stops at the
// first unread key and does not descend into child tables.
void Table::finish() const {
  for (const auto& [k, v] : *table_) {
    const std::string key(k.str());
    if (!used_.count(key))
      throw DataError(*file_ + " line " + std::to_string(line_of(&v)) + ": unknown field '" + key + "'" +
                      (where_.empty() ? "" : " in " + where_));
  }
}

DataFile DataFile::load(const std::filesystem::path& path) {
  DataFile f;
  f.name_ = std::make_shared<const std::string>(path.string());
  // The map and the vehicles are a few hundred kilobytes at most.
  const eng::FileRead read = eng::read_small_file(path, 16 * eng::kMiB, "data file");
  if (read.status == eng::FileReadStatus::Missing) throw DataError(path.string() + ": data file is missing");
  if (!read.ok()) throw DataError(read.error);
  // Parser errors are turned into DataError so that callers have one exception type to catch, with
  // the line in the same form as the field errors.
  try {
    f.doc_ = std::make_shared<toml::table>(toml::parse(read.bytes, path.string()));
  } catch (const toml::parse_error& e) {
    throw DataError(path.string() + " line " + std::to_string(e.source().begin.line) + ": " +
                    std::string(e.description()));
  }
  return f;
}

// The root has an empty position, so its fields are named without a prefix. Each call returns a
// fresh Table with nothing marked as read; keep one and call finish on that one.
Table DataFile::root() const { return Table(name_, doc_.get(), ""); }

}  // namespace content
