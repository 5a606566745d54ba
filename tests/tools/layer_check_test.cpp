/*
 * Feeds small in-memory inputs to the layer checker and compares its complete messages, so a
 * change of wording fails here as surely as a change of rule. One sample table serves the include
 * checks, while the tests of folder lookup and of malformed rows parse tables of their own. Circle
 * detection gets hand-made include lists and touches no disk. Only the last test writes files,
 * because finding files that belong to no layer means walking real folders.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/layer_check/layers.h"

namespace {

// A small tree: two engine layers, a rule layer over both, a sideways neighbour, and a
// window backend with the program above it.
const char* kTable = R"(# layer | folders | may include | outside
core    | engine/core  |            | glm::glm
ui      | engine/ui    | core       |
rules   | game         | ui         |
ads     | ads          | core       |
sdl     | engine/sdl   | ui         | PkgConfig::SDL2 PkgConfig::EPOXY OS
app     | app          | rules sdl  |
)";

// Parses the sample afresh on each call. Through the rows, rules reaches ui, and core by way of
// ui; ads reaches core but neither ui nor rules.
layers::Table table() {
  std::istringstream in(kTable);
  return layers::Table::parse(in, "layers.txt");
}

// Runs check_file on text as if it were stored at path; no such file need exist, since the path
// only selects the layer. The table is a temporary, so the violations must own their strings to be
// turned into messages afterwards.
std::vector<std::string> check(std::string_view path, const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (const auto& v : layers::check_file(table(), path, in)) out.push_back(v.message());
  return out;
}

// An empty found list means that the includes are allowed, so the cases pin down both what is
// reported and what must stay silent.
TEST(LayerCheck, IncludesOutsideTheTableAreNamedByFileAndLine) {
  struct Case {
    const char* name;
    const char* path;
    std::string text;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"upward",
       "engine/core/game.h",
       "#pragma once\n#include <vector>\n#include \"engine/ui/gui.h\"\n",
       {"engine/core/game.h:3: includes \"engine/ui/gui.h\" of layer 'ui', which layer 'core' may not use"}},
      {"sideways",
       "game/Controller.cpp",
       "#include \"game/Controller.h\"\n\n  #  include \"ads/AdsScript.h\"\n",
       {"game/Controller.cpp:3: includes \"ads/AdsScript.h\" of layer 'ads', which layer 'rules' may not "
        "use"}},
      {"angle brackets count too",
       "ads/A.cpp",
       "#include <game/B.h>\n",
       {"ads/A.cpp:1: includes \"game/B.h\" of layer 'rules', which layer 'ads' may not use"}},
      {"downward, through what the named layer may use",
       "game/Controller.cpp",
       "#include \"engine/ui/widgets.h\"\n#include \"engine/core/scene.h\"\n",
       {}},
      {"its own folder and neighbours",
       "engine/ui/widgets.cpp",
       "#include \"engine/ui/widgets.h\"\n#include \"font.h\"\n",
       {}},
      {"outside libraries and unknown folders",
       "engine/core/math.h",
       "#include <glm/glm.hpp>\n#include \"tools/x/y.h\"\n// #include \"engine/ui/gui.h\"\n",
       {}},
      {"an outside library's header where its library is not linked",
       "game/Controller.cpp",
       "#include <SDL.h>\n#include \"SDL_events.h\"\n#include <epoxy/gl.h>\n",
       {"game/Controller.cpp:1: includes <SDL.h> of PkgConfig::SDL2, which layer 'rules' does not link",
        "game/Controller.cpp:2: includes <SDL_events.h> of PkgConfig::SDL2, which layer 'rules' does not "
        "link",
        "game/Controller.cpp:3: includes <epoxy/gl.h> of PkgConfig::EPOXY, which layer 'rules' does not "
        "link"}},
      {"not even above the layer that links it",
       "app/main.cpp",
       "#include \"engine/sdl/window.h\"\n#include <SDL2/SDL.h>\n",
       {"app/main.cpp:2: includes <SDL2/SDL.h> of PkgConfig::SDL2, which layer 'app' does not link"}},
      {"the layer that links it",
       "engine/sdl/window.cpp",
       "#include <SDL.h>\n#include <epoxy/gl.h>\n#include \"engine/ui/gui.h\"\n",
       {}},
      {"the operating system's headers in a portable layer",
       "engine/core/file.cpp",
       "#include <unistd.h>\n#include <sys/stat.h>\n#include <cstdio>\n#include <emscripten.h>\n",
       {"engine/core/file.cpp:1: includes <unistd.h> of the operating system, which layer 'core' may not "
        "call "
        "(no OS in its row)",
        "engine/core/file.cpp:2: includes <sys/stat.h> of the operating system, which layer 'core' may not "
        "call (no OS in its row)",
        "engine/core/file.cpp:4: includes <emscripten.h> of the operating system, which layer 'core' may not "
        "call (no OS in its row)"}},
      {"a layer marked OS",
       "engine/sdl/window.cpp",
       "#include <dlfcn.h>\n#include <fcntl.h>\n#include <sys/stat.h>\n",
       {}},
      {"a file in no layer is not checked",
       "tests/engine/core/game_test.cpp",
       "#include \"game/Controller.h\"\n",
       {}},
  };
  // Whole lists are compared, so an extra message, a missing one or a different order fails too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.path, c.text), c.found);
  }
}

// Both folders match engine/ui/gui.h, and the longer one wins although its row comes second.
TEST(LayerCheck, TheLongestFolderDecidesTheLayer) {
  std::istringstream in("engine | engine | | \nui | engine/ui | engine |\n");
  const auto t = layers::Table::parse(in, "t");
  ASSERT_NE(t.layer_of("engine/ui/gui.h"), nullptr);
  EXPECT_EQ(t.layer_of("engine/ui/gui.h")->name, "ui");
  EXPECT_EQ(t.layer_of("engine/core/game.h")->name, "engine");
  // The folder must end at a slash: "engine" is a prefix of "engineering" but the next character
  // is 'e', so no layer is found.
  EXPECT_EQ(t.layer_of("engineering/x.h"), nullptr);
  std::istringstream text("#include \"engine/ui/gui.h\"\n");
  // The including file falls to the outer layer, whose row allows nothing else, so reaching into
  // the nested folder is one violation.
  EXPECT_EQ(layers::check_file(t, "engine/core/game.h", text).size(), 1u);
}

// Each text breaks one rule of the table, and the error must name the source and the row at fault.
TEST(LayerCheck, MalformedTablesAreRefusedWithTheirLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"a layer named before its row (a circle)", "a | x | b |\nb | y | a |\n",
       "t:1: layer 'a' uses 'b', which is not a layer of an earlier row"},
      {"a folder in two layers", "a | x | |\nb | x | a |\n", "t:2: folder 'x' is in layers 'a' and 'b'"},
      {"a name given twice", "a | x | |\na | y | |\n", "t:2: layer 'a' is named twice"},
      {"a row without its four cells", "\n# c\na | x\n",
       "t:3: a row is 'layer | folders | may include | outside libraries'"},
      {"a layer without folders", "a |  | |\n", "t:1: layer 'a' has no folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    try {
      layers::Table::parse(in, "t");
      ADD_FAILURE() << "accepted";
    } catch (const layers::TableError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(LayerCheck, FileCirclesAreFoundWithTheIncludesThatCloseThem) {
  using Inc = layers::Include;
  struct Case {
    const char* name;
    std::vector<Inc> includes;
    std::vector<std::string> found;
  };
  // In the first case Course leads to Controller, Controller to Car and Car back to Course.
  // engine/core/component stays out of the circle, as no listed file of that unit includes
  // anything.
  const Case cases[] = {
      {"three units round through their .cpp files",
       {{"game/Course.cpp", 6, "game/Controller.h"},
        {"game/Course.h", 1, "engine/core/component.h"},
        {"game/Controller.cpp", 16, "game/Car.h"},
        {"game/Controller.h", 1, "engine/core/component.h"},
        {"game/Car.cpp", 10, "game/Course.h"},
        {"game/Car.h", 1, "engine/core/component.h"}},
       {"file circle: game/Car, game/Controller, game/Course (game/Car.cpp:10 includes game/Course.h; "
        "game/Controller.cpp:16 includes game/Car.h; game/Course.cpp:6 includes game/Controller.h)"}},
      {"two headers that include each other",
       {{"content/a.h", 3, "content/b.h"}, {"content/b.h", 4, "content/a.h"}},
       {"file circle: content/a, content/b (content/a.h:3 includes content/b.h; content/b.h:4 includes "
        "content/a.h)"}},
      {"a chain is no circle",
       {{"game/a.cpp", 1, "game/b.h"}, {"game/b.cpp", 1, "game/c.h"}, {"game/c.h", 1, "game/d.h"}},
       {}},
      {"a file's own header is no edge", {{"game/a.cpp", 1, "game/a.h"}, {"game/a.h", 2, "game/a.inl"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found;
    for (const auto& circle : layers::find_circles(c.includes)) found.push_back(circle.message());
    EXPECT_EQ(found, c.found);
  }
}

// A file beside the layer folders (in engine/ but in none of engine/core, engine/ui, ...)
// would be compiled into no library: it is named.
TEST(LayerCheck, FilesInNoLayersFolderAreNamed) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("dm-layer-check-" + std::to_string(::getpid()));
  for (const char* f : {"engine/core/game.h", "engine/ui/gui.cpp", "engine/stray.cpp", "engine/other/b.h",
                        "engine/notes.txt", "game/Controller.cpp"}) {
    // An ofstream creates no folders, so they must exist first.
    fs::create_directories((root / f).parent_path());
    std::ofstream(root / f) << "// a file\n";
  }
  // The text file is passed over for its extension, and the result comes in path order, not in the
  // order of creation.
  EXPECT_EQ(layers::files_in_no_layer(table(), root, {"engine", "game"}),
            (std::vector<std::string>{"engine/other/b.h", "engine/stray.cpp"}));
  // Only the folders passed in are walked, so the stray files directly in engine/ and in
  // engine/other are not seen here.
  EXPECT_TRUE(layers::files_in_no_layer(table(), root, {"engine/core", "game"}).empty());
  fs::remove_all(root);
}

}  // namespace
