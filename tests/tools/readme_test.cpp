// The README's layout and its table of where each rule lives, held to the tree as the layer
// table is: a folder moved, added or removed, or a rule's class moved to another header or
// kind of code, fails here until the README says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/layer_check/layers.h"

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = DM_SOURCE_DIR;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a section, from its heading to the next heading of any level.
std::vector<std::string> section(const std::string& text, const std::string& heading) {
  std::vector<std::string> out;
  std::istringstream in(text);
  bool inside = false, fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (!fenced && line.rfind("#", 0) == 0) {
      if (inside) break;
      inside = line == heading;
      continue;
    }
    if (inside) out.push_back(line);
  }
  return out;
}

// The folders the layout's picture names: a line's leading words that end in '/', a
// two-space indent placing them under the last folder of the line above it.
std::vector<std::string> layout_folders(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::string parent;
  bool fenced = false;
  for (const std::string& line : lines) {
    if (line.rfind("```", 0) == 0) {
      if (fenced) break;
      fenced = true;
      continue;
    }
    if (!fenced) continue;
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || (indent != 0 && indent != 2)) continue;  // a description goes on
    std::istringstream words(line.substr(indent));
    for (std::string w; words >> w && w.size() > 1 && w.back() == '/';) {
      w.pop_back();
      if (indent == 0) parent = w;
      out.push_back(indent == 0 ? w : parent + "/" + w);
    }
  }
  return out;
}

struct RuleRow {
  std::string kind, rule, cls, where;
};

std::string unquote(std::string cell) {
  cell.erase(0, cell.find_first_not_of(' '));
  cell.erase(cell.find_last_not_of(' ') + 1);
  if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') cell = cell.substr(1, cell.size() - 2);
  return cell;
}

std::vector<RuleRow> rule_rows(const std::vector<std::string>& lines) {
  std::vector<RuleRow> out;
  for (const std::string& line : lines) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| kind ", 0) == 0) continue;
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(unquote(cell));
    if (cells.size() == 4) out.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return out;
}

// The folders each kind of code lives in; an engine service is under engine/ but not among
// the stand-ins.
bool in_folders_of_kind(const std::string& kind, const std::string& path) {
  const auto under = [&](const char* folder) { return path.rfind(folder, 0) == 0; };
  if (kind == "game rule")
    return under("game/") || under("drift/") || under("menu/") || under("ads/") || under("effects/") ||
           under("stored_keys/");
  if (kind == "engine") return under("engine/") && !under("engine/simulated/");
  if (kind == "stand-in") return under("engine/simulated/");
  if (kind == "bot") return under("content/bot/");
  if (kind == "tool") return under("tools/");
  return false;
}

// What is wrong with a row, in words; empty when it holds.
std::string row_fault(const RuleRow& row, const fs::path& root) {
  if (!fs::is_regular_file(root / row.where)) return row.where + " does not exist";
  if (!in_folders_of_kind(row.kind, row.where))
    return row.where + " is not where " + row.kind + " code lives";
  if (row.cls.empty()) return {};
  std::string name = row.cls, space;
  if (const auto colons = name.rfind("::"); colons != std::string::npos) {
    space = name.substr(0, colons);
    name = name.substr(colons + 2);
  }
  const std::string text = read_text(root / row.where);
  if (!std::regex_search(text, std::regex("\\b(class|struct) " + name + "\\b(?!;)")))
    return row.where + " declares no " + row.cls;
  if (!space.empty() && text.find("namespace " + space + " {") == std::string::npos)
    return row.where + " has no namespace " + space;
  return {};
}

TEST(Readme, TheLayoutNamesEveryFolderOnceAndOnlyFoldersThatExist) {
  const std::vector<std::string> named = layout_folders(section(read_text(kRoot / "README.md"), "## Layout"));
  ASSERT_FALSE(named.empty()) << "README.md: no picture under ## Layout";
  std::set<std::string> once;
  for (const std::string& f : named) {
    EXPECT_TRUE(once.insert(f).second) << f << "/ is named twice";
    EXPECT_TRUE(fs::is_directory(kRoot / f)) << f << "/ is named but is no folder";
  }
  // Every folder of the layer table, and every folder of the engine and of the content.
  std::ifstream table_file(kRoot / "cmake/layers.txt");
  const auto table = layers::Table::parse(table_file, "cmake/layers.txt");
  std::set<std::string> wanted;
  for (const auto& layer : table.layers()) wanted.insert(layer.folders.begin(), layer.folders.end());
  for (const char* parent : {"engine", "content"})
    for (const auto& e : fs::directory_iterator(kRoot / parent))
      if (e.is_directory()) wanted.insert(fs::relative(e.path(), kRoot).generic_string());
  for (const char* top :
       {"tests", "bench", "tools", "scripts", "cmake", "data", "assets", "docs", "packaging"})
    wanted.insert(top);
  for (const std::string& f : wanted) EXPECT_TRUE(once.count(f)) << f << "/ is missing from the layout";
}

TEST(Readme, EachRuleLivesWhereTheTableSays) {
  const std::vector<RuleRow> rows =
      rule_rows(section(read_text(kRoot / "README.md"), "### Where each rule lives"));
  std::map<std::string, int> kinds;
  for (const RuleRow& row : rows) {
    ++kinds[row.kind];
    EXPECT_EQ(row_fault(row, kRoot), "") << row.rule;
  }
  for (const char* kind : {"game rule", "engine", "stand-in", "bot", "tool"})
    EXPECT_GT(kinds[kind], 0) << "no row of kind " << kind;
  EXPECT_EQ(kinds.size(), 5u) << "a row of another kind";
}

TEST(Readme, ARowThatNoLongerHoldsIsNamed) {
  struct Case {
    RuleRow row;
    std::string fault;
  };
  const Case cases[] = {
      {{"game rule", "", "DriftManager", "drift/DriftManager.h"}, ""},
      {{"game rule", "", "DriftManager", "drift/Drift.h"}, "drift/Drift.h does not exist"},
      {{"game rule", "", "GameController", "drift/DriftManager.h"},
       "drift/DriftManager.h declares no GameController"},
      {{"bot", "", "content::Autopilot", "game/GameController.h"},
       "game/GameController.h is not where bot code lives"},
      {{"engine", "", "eng::ReviewService", "engine/simulated/review.h"},
       "engine/simulated/review.h is not where engine code lives"},
      {{"stand-in", "", "content::ReviewService", "engine/simulated/review.h"},
       "engine/simulated/review.h has no namespace content"},
      {{"gameplay", "", "", "game/GameController.h"},
       "game/GameController.h is not where gameplay code lives"},
  };
  for (const Case& c : cases) EXPECT_EQ(row_fault(c.row, kRoot), c.fault) << c.row.kind << " " << c.row.where;
  // A forward declaration is no declaration of the class.
  EXPECT_EQ(row_fault({"engine", "", "eng::Store", "engine/core/game.h"}, kRoot),
            "engine/core/game.h declares no eng::Store");
}

}  // namespace
