/*
 * Reads a table of layers and holds source files to it, and separately finds groups of files that
 * include each other in a circle. Parsing works out once, row by row, which layers each layer
 * reaches; checking a file then needs only a folder lookup for each end of an include and one
 * flag. The tree functions gather files through one sorted walk and scan them line by line as
 * text, without preprocessing. Circle detection knows nothing of layers: it works on a plain list
 * of includes, such as the one collected from a tree at the end.
 */
#include "tools/layer_check/layers.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace layers {
namespace {

// Strips '\r' as well, so a table with Windows line ends gives the same cells.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Gives one cell more than there are bars, and keeps empty ones: "a | x | |" becomes "a", "x", ""
// and "". A row whose last cells are empty must therefore still write its three bars.
std::vector<std::string> split_bars(std::string_view s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const auto bar = s.find('|', from);
    out.push_back(trim(s.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from)));
    if (bar == std::string_view::npos) return out;
    from = bar + 1;
  }
}

// The name an include line includes, as written between its quotes or brackets; empty
// when the line is no include.
std::string included_name(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line[i] != '#') return {};
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string_view::npos || line.substr(i, 7) != "include") return {};
  // Anything but a quote or bracket here, such as a macro's name or the rest of a longer directive
  // like include_next, makes the line no include.
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) return {};
  const char close = line[i] == '"' ? '"' : '>';
  const auto end = line.find(close, i + 1);
  if (end == std::string_view::npos) return {};
  return std::string(line.substr(i + 1, end - i - 1));
}

// The path of an include line of ours ("a/b.h" or <a/b.h>), or empty. A name without a
// folder is a neighbour in the same folder and never crosses a layer.
std::string included_path(std::string_view line) {
  std::string path = included_name(line);
  if (path.find('/') == std::string::npos) return {};
  return path;
}

// The outside libraries whose headers only a layer that links them (names them in its last
// column) may include: the window backend alone reaches SDL, so a port of the game to
// another platform layer replaces one folder; the renderer and the window alone reach
// OpenGL; the store alone SQLite; the physics alone Bullet.
// The mark in a row's last column of a layer that may call the operating system.
constexpr std::string_view kOsMark = "OS";

// Both views point at string literals, so they stay valid for the whole run.
struct OutsideHeader {
  std::string_view library;
  std::string_view prefix;  // of the included name
};
// Matching is by prefix: "SDL_" covers a family of headers such as SDL_events.h, and a prefix
// ending in '/' covers a folder.
constexpr OutsideHeader kOutsideHeaders[] = {
    {"PkgConfig::SDL2", "SDL.h"},
    {"PkgConfig::SDL2", "SDL_"},
    {"PkgConfig::SDL2", "SDL2/"},
    {"PkgConfig::EPOXY", "epoxy/"},
    {"PkgConfig::SQLITE3", "sqlite3.h"},
    {"PkgConfig::BULLET", "btBullet"},
    {"PkgConfig::BULLET", "BulletCollision/"},
    {"PkgConfig::BULLET", "BulletDynamics/"},
    {"PkgConfig::BULLET", "LinearMath/"},
    // The operating system's (and the browser's) own calls: only a layer marked OS, so the
    // core and the game's rules stay portable.
    {kOsMark, "unistd.h"},
    {kOsMark, "fcntl.h"},
    {kOsMark, "sys/"},
    {kOsMark, "pwd.h"},
    {kOsMark, "dlfcn.h"},
    {kOsMark, "link.h"},
    {kOsMark, "emscripten"},
};

// The outside library whose header name is, or empty.
std::string_view outside_library(std::string_view name) {
  // substr stops at the end of a name shorter than the prefix, so such a name simply compares
  // unequal.
  for (const OutsideHeader& h : kOutsideHeaders)
    if (name.substr(0, h.prefix.size()) == h.prefix) return h.library;
  return {};
}

}  // namespace

// Reads the rows in one pass and throws TableError at the first bad one, so a caller never
// receives a half-read table.
Table Table::parse(std::istream& in, std::string_view source) {
  Table t;
  int number = 0;
  // Takes number by reference, so the message carries the line being read. It does not return, and
  // the code after each call relies on that.
  const auto fail = [&](const std::string& what) {
    throw TableError(std::string(source) + ":" + std::to_string(number) + ": " + what);
  };
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    // Without a '#', find gives npos and substr keeps the whole line. The number is already
    // raised, so skipped lines count in messages.
    const std::string line = trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    const auto cells = split_bars(line);
    if (cells.size() != 4) fail("a row is 'layer | folders | may include | outside libraries'");
    Layer l{.name = cells[0],
            .folders = words(cells[1]),
            .uses = words(cells[2]),
            .links = words(cells[3]),
            .line = number};
    if (l.name.empty() || words(l.name).size() != 1) fail("a layer is named by one word");
    if (l.folders.empty()) fail("layer '" + l.name + "' has no folder");
    // layer_of expects the slash right after the folder, so "engine/ui/" has to become
    // "engine/ui". This comes before the comparison with other rows, which would otherwise miss
    // the same folder written both ways.
    for (auto& f : l.folders)
      while (f.size() > 1 && f.back() == '/') f.pop_back();
    // Only equal folders clash; one inside another is allowed, and layer_of picks the longer.
    for (const Layer& other : t.layers_) {
      if (other.name == l.name) fail("layer '" + l.name + "' is named twice");
      for (const auto& f : l.folders)
        if (std::find(other.folders.begin(), other.folders.end(), f) != other.folders.end())
          fail("folder '" + f + "' is in layers '" + other.name + "' and '" + l.name + "'");
    }
    // reach[k] says whether this layer may use the layer of row k. It has one flag for each
    // earlier row and a last one for the layer itself, which is always set.
    std::vector<bool> reach(t.layers_.size() + 1, false);
    reach.back() = true;
    for (const auto& use : l.uses) {
      // The new layer is not in the list yet, so naming itself or a later layer fails, and no
      // circle of layers can be written.
      const auto it =
          std::find_if(t.layers_.begin(), t.layers_.end(), [&](const Layer& o) { return o.name == use; });
      if (it == t.layers_.end())
        fail("layer '" + l.name + "' uses '" + use + "', which is not a layer of an earlier row");
      const auto j = static_cast<std::size_t>(it - t.layers_.begin());
      // The used layer's flags already include all it reaches, so merging them once is enough. If
      // row 0 is core and row 1 is ui using core, a row 2 that uses ui gets {true, true, true}.
      for (std::size_t k = 0; k < t.reach_[j].size(); ++k)
        if (t.reach_[j][k]) reach[k] = true;
    }
    // The two vectors grow together, so one index serves both.
    t.layers_.push_back(std::move(l));
    t.reach_.push_back(std::move(reach));
  }
  return t;
}

// Returns a pointer into the table's own rows, or null when no folder holds the path. The pointer
// must not outlive the table. The length test comes first because it keeps path[f.size()] in
// range.
const Layer* Table::layer_of(std::string_view path) const {
  const Layer* best = nullptr;
  std::size_t best_len = 0;
  for (const Layer& l : layers_)
    for (const auto& f : l.folders)
      if (path.size() > f.size() && path.substr(0, f.size()) == f && path[f.size()] == '/' &&
          f.size() > best_len) {
        best = &l;
        best_len = f.size();
      }
  return best;
}

// The row number is found by subtracting addresses, so both arguments must be elements of this
// table, as layer_of returns them, and not copies.
bool Table::may_use(const Layer& from, const Layer& to) const {
  const auto index = [&](const Layer& l) { return static_cast<std::size_t>(&l - layers_.data()); };
  const auto& reach = reach_[index(from)];
  const std::size_t j = index(to);
  // A later row lies past the end of the flags: core in row 0 has one flag, so asking for row 1 is
  // false without a read out of range.
  return j < reach.size() && reach[j];
}

std::string Violation::message() const {
  // The mark is itself a non-empty library, so this test must come before the general one.
  if (library == kOsMark)
    return file + ":" + std::to_string(line) + ": includes <" + included +
           "> of the operating system, which layer '" + from_layer + "' may not call (no OS in its row)";
  if (!library.empty())
    return file + ":" + std::to_string(line) + ": includes <" + included + "> of " + library +
           ", which layer '" + from_layer + "' does not link";
  return file + ":" + std::to_string(line) + ": includes \"" + included + "\" of layer '" + to_layer +
         "', which layer '" + from_layer + "' may not use";
}

// An include is tested twice, for an outside library the layer does not link and for a layer it
// may not use. Violations come out in line order, and a path in no layer gives none.
std::vector<Violation> check_file(const Table& table, std::string_view path, std::istream& text) {
  std::vector<Violation> out;
  const Layer* from = table.layer_of(path);
  if (!from) return out;
  int number = 0;
  for (std::string line; std::getline(text, line);) {
    ++number;
    if (const std::string name = included_name(line); !name.empty()) {
      const std::string_view library = outside_library(name);
      // Looks only at this layer's own row; what the layers below it link does not count.
      if (!library.empty() && std::find(from->links.begin(), from->links.end(), library) == from->links.end())
        out.push_back({std::string(path), number, name, from->name, {}, std::string(library)});
    }
    const std::string inc = included_path(line);
    if (inc.empty()) continue;
    const Layer* to = table.layer_of(inc);
    if (!to || table.may_use(*from, *to)) continue;
    // Leaves the library empty, which is how message() knows to use the wording about layers.
    out.push_back({std::string(path), number, inc, from->name, to->name});
  }
  return out;
}

namespace {

// Every .h, .hpp, .cpp and .inl file under the folders, relative to root, in path order.
std::vector<std::string> source_files(const std::filesystem::path& root,
                                      const std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const auto& f : folders) {
    const fs::path dir = root / f;
    // A listed folder that does not exist is skipped, as the directory iterator would throw on it.
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      const auto ext = e.path().extension();
      // The generic form has forward slashes on every platform, which layer_of and unit_of look
      // for.
      if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".inl")
        files.push_back(fs::relative(e.path(), root).generic_string());
    }
  }
  // A folder inside another layer's folder is walked twice.
  std::sort(files.begin(), files.end());
  // unique drops only adjacent repeats, so it depends on the sort before it.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

// Joins a header and its source into one unit: "game/Car.h" and "game/Car.cpp" both give
// "game/Car". A dot before the last slash belongs to a folder's name and is left alone.
std::string unit_of(const std::string& path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace

std::vector<Violation> check_tree(const Table& table, const std::filesystem::path& root) {
  std::vector<std::string> folders;
  for (const Layer& l : table.layers()) folders.insert(folders.end(), l.folders.begin(), l.folders.end());
  const std::vector<std::string> files = source_files(root, folders);
  std::vector<Violation> out;
  for (const auto& f : files) {
    std::ifstream in(root / f);
    auto found = check_file(table, f, in);
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

std::string Circle::message() const {
  std::string out = "file circle:";
  for (std::size_t i = 0; i < units.size(); ++i) out += (i ? ", " : " ") + units[i];
  out += " (";
  for (std::size_t i = 0; i < includes.size(); ++i)
    out += (i ? "; " : "") + includes[i].file + ":" + std::to_string(includes[i].line) + " includes " +
           includes[i].included;
  return out + ")";
}

std::vector<Circle> find_circles(const std::vector<Include>& includes) {
  std::set<std::string> units;
  // Only files that include something become units; one that includes nothing cannot be part of a
  // circle.
  for (const Include& i : includes) units.insert(unit_of(i.file));
  std::map<std::string, std::set<std::string>> edges;
  for (const Include& i : includes) {
    const std::string from = unit_of(i.file), to = unit_of(i.included);
    // An include within a unit, such as a source's own header, would otherwise make an edge from
    // the unit to itself.
    if (from != to && units.count(to)) edges[from].insert(to);
  }
  // Tarjan's strongly connected components, visited in unit order so the answer is stable.
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> components;
  int next = 0;
  // index is the order of first visit; low is the smallest index found to be reachable among units
  // still on the stack. For a and b including each other, a gets 0 and b gets 1; b sees a on the
  // stack and lowers its low to 0, so both come off together when the visit returns to a.
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    on_stack.insert(v);
    // The nested visit may add entries to edges during this loop, which is harmless because a
    // std::map's elements do not move.
    for (const std::string& w : edges[v]) {
      if (!index.count(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (on_stack.count(w)) {
        // A visited unit no longer on the stack belongs to a finished component and must not lower
        // this one.
        low[v] = std::min(low[v], index[w]);
      }
    }
    // While low is below index, v can get back to an earlier unit and stays on the stack for that
    // one to collect.
    if (low[v] != index[v]) return;
    std::vector<std::string> component;
    for (;;) {
      const std::string w = stack.back();
      stack.pop_back();
      on_stack.erase(w);
      component.push_back(w);
      if (w == v) break;
    }
    // With edges to itself left out, a component of one unit is no circle.
    if (component.size() > 1) components.push_back(std::move(component));
  };
  for (const std::string& u : units)
    if (!index.count(u)) visit(u);

  std::vector<Circle> out;
  for (auto& component : components) {
    Circle c;
    std::sort(component.begin(), component.end());
    c.units = component;
    const std::set<std::string> in(component.begin(), component.end());
    for (const Include& i : includes) {
      const std::string from = unit_of(i.file), to = unit_of(i.included);
      // Keeps each include between two units of the circle, not just one closing path, so the
      // message shows every line that could be cut.
      if (from != to && in.count(from) && in.count(to)) c.includes.push_back(i);
    }
    std::sort(c.includes.begin(), c.includes.end(), [](const Include& a, const Include& b) {
      return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    out.push_back(std::move(c));
  }
  // Components finish in the order of the search, so they are sorted by their units for a steady
  // report.
  std::sort(out.begin(), out.end(), [](const Circle& a, const Circle& b) { return a.units < b.units; });
  return out;
}

// Sees only the folders it is given, which should be the parents of the layer folders for files
// beside them to be found.
std::vector<std::string> files_in_no_layer(const Table& table, const std::filesystem::path& root,
                                           const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  for (const auto& f : source_files(root, folders))
    if (!table.layer_of(f)) out.push_back(f);
  return out;
}

std::vector<Include> includes_in_tree(const std::filesystem::path& root,
                                      const std::vector<std::string>& folders) {
  std::vector<Include> out;
  for (const auto& f : source_files(root, folders)) {
    std::ifstream in(root / f);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      // Library paths with a folder are recorded too; find_circles drops them unless they name a
      // unit in the list.
      if (std::string inc = included_path(line); !inc.empty()) out.push_back({f, number, std::move(inc)});
    }
  }
  return out;
}

}  // namespace layers
