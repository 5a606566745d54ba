#include "app/run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "content/scenes.h"
#include "engine/core/game.h"
#include "engine/input/script.h"
#include "engine/platform/services.h"
#include "engine/store/open_store.h"
#include "engine/store/store.h"

namespace app {
namespace {


}  // namespace

int run(const Parsed& parsed) {
  const eng::LaunchOptions& opt = parsed.options;
  // Faults opening the progress file are reported on stderr by this log; play goes on.
  eng::Log boot_log;
  eng::OpenedStore opened = eng::open_progress(opt.data_dir, &boot_log);
  if (opened.status == eng::OpenedStore::Status::AlreadyRunning) return 1;
  eng::Store* store = opened.store.get();

  if (parsed.print_prefs) {
    for (const auto& [key, value] : store->all()) std::printf("%s=%d\n", key.c_str(), value);
    return 0;
  }

  // A malformed script stops the run before the first frame.
  std::unique_ptr<eng::ScriptPlayer> script;
  if (!opt.script.empty()) {
    std::ifstream in(opt.script);
    if (!in) {
      std::fprintf(stderr, "drift-missions: cannot read script %s\n", opt.script.c_str());
      return 2;
    }
    eng::ScriptError err{};
    auto cmds = eng::parse_script(in, err);
    if (!cmds) {
      std::fprintf(stderr, "drift-missions: %s line %d: %s\n", opt.script.c_str(), err.line, err.message.c_str());
      return 2;
    }
    script = std::make_unique<eng::ScriptPlayer>(std::move(*cmds));
  }

  try {
    content::validate_content();
  } catch (const content::DataError& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
    return 2;
  }

  eng::Game game(*store, eng::GameDef{.seed = opt.seed});
  game.set_service(std::make_unique<eng::LaunchOptions>(opt));
  eng::install_platform_services(game, opt);
  std::ofstream log_file;
  if (!opt.log_file.empty()) {
    log_file.open(opt.log_file, std::ios::app);
    if (!log_file) {
      std::fprintf(stderr, "drift-missions: cannot write log file %s\n", opt.log_file.c_str());
      return 2;
    }
    game.log().add_sink([&log_file](std::string_view line) { log_file << line << '\n' << std::flush; });
  }
  content::add_scenes(game);

  const eng::Nanos step = eng::to_nanos(opt.step);
  if (script)
    game.poll_input = [&](eng::Game& g) { script->apply(g, g.clock().real_ns() + step); };

  int first = 0;
  if (!opt.scene.empty()) {
    first = game.scene_index(opt.scene);
    if (first < 0) {
      std::fprintf(stderr, "drift-missions: no scene named '%s'\n", opt.scene.c_str());
      return 2;
    }
  }
  try {
    game.load_scene_now(first);
    const eng::Nanos limit = opt.seconds ? eng::to_nanos(*opt.seconds) : -1;
    while (!game.quit_requested() && (limit < 0 || game.clock().real_ns() < limit)) game.frame(step);
  } catch (const content::DataError& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
    return 2;
  }
  return game.exit_status();
}

}  // namespace app
