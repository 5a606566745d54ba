/*
 * Reads every model the scenes place into one eng::ModelLibrary and answers look-ups by name from
 * it. The reading runs either at once or on a worker whose future waits in a PendingModels
 * service. Look-ups go through model_library, which first collects that future, so an early
 * look-up blocks until the reading ends. The finished library becomes a service of the game, and
 * an eng::ModelError from the reading leaves as a DataError.
 */
#include "content/data/models.h"

#include <chrono>
#include <cstdio>
#include <future>

#include "content/data/data_file.h"
#include "engine/core/scene.h"
#include "engine/paths/data_root.h"

namespace content {

const std::vector<std::string>& game_model_names() {
  // Built on the first call and shared afterwards; C++ makes this initialisation thread-safe, so
  // the loading worker may be the first to ask.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"wheel",
                                  "tree",
                                  "pine",
                                  "birch",
                                  "oak",
                                  "bush",
                                  "lamp_post",
                                  "fence",
                                  "cone",
                                  "barrier",
                                  "ramp",
                                  "arch",
                                  "power_box",
                                  "energy_sphere",
                                  "gift",
                                  "coin",
                                  "checkpoint_gate",
                                  "turntable",
                                  "hills",
                                  "skyline",
                                  "city_kit",
                                  "roof_tank",
                                  "roof_unit",
                                  "antenna",
                                  "chimney",
                                  "bench",
                                  "bin",
                                  "street_sign",
                                  "flag",
                                  "parked_car",
                                  "bird"};
    // Adds vehicle_00 to vehicle_14, so the names here and the garage's numbers come from the same
    // formatter.
    for (int i = 0; i < 15; ++i) n.push_back(vehicle_model_name(i));
    return n;
  }();
  return names;
}

std::string vehicle_model_name(int index) {
  char buf[32];
  // The number is padded to two digits, so 7 gives "vehicle_07"; even the longest int makes 19
  // characters, well within the buffer.
  std::snprintf(buf, sizeof buf, "vehicle_%02d", index);
  return buf;
}

std::filesystem::path models_dir() {
  // With an error code the folder test reports false for an unreadable path instead of throwing.
  std::error_code ec;
  const std::filesystem::path installed = data_dir() / "models";
  if (std::filesystem::is_directory(installed, ec)) return installed;
  // A --data-root holding only edited data files still finds the shipped models.
  if (const auto wheel = eng::find_data_file("models/wheel.glb")) return wheel->parent_path();
  return installed;  // missing: the load names this folder
}

namespace {

// The models being read on a worker thread; the game's library is installed from it by the
// first look-up.
struct PendingModels : eng::Service {
  // Valid from the start of a threaded load until its result is taken, which is how the functions
  // below tell whether a load is outstanding.
  std::future<std::unique_ptr<eng::ModelLibrary>> library;
};

// Reads every model into a library of its own: nothing the main thread touches.
std::unique_ptr<eng::ModelLibrary> read_every_model(const std::filesystem::path& dir) {
  auto library = std::make_unique<eng::ModelLibrary>(dir);
  // The first model that throws ends the loop, and the partly filled library is dropped with it.
  for (const std::string& name : game_model_names()) library->load_model(name);
  return library;
}

}  // namespace

void load_models(eng::Game& game) {
  try {
    // The service is set only after the whole read has succeeded, so a failed load installs
    // nothing.
    game.set_service(read_every_model(models_dir()));
  } catch (const eng::ModelError& e) {
    throw DataError(e.what());
  }
}

void start_loading_models(eng::Game& game) {
#ifdef __EMSCRIPTEN__
  // A page has no threads to read them behind the splash: they are read at once.
  load_models(game);
  // No PendingModels exists on this path, so finish_loading_models has nothing to collect and
  // models_loading is false.
  return;
#endif
  // The explicit async policy matters: a deferred future never reports ready to wait_for, so
  // models_loading would stay true until some look-up forced the read.
  game.set_service(std::make_unique<PendingModels>()).library =
      std::async(std::launch::async, read_every_model, models_dir());
}

void finish_loading_models(eng::Game& game) {
  auto* pending = game.find_service<PendingModels>();
  if (!pending || !pending->library.valid()) return;
  std::unique_ptr<eng::ModelLibrary> library;
  try {
    // Blocks until the worker is done. Taking the result also invalidates the future, even when it
    // rethrows, so an error surfaces once and later calls return early.
    library = pending->library.get();
  } catch (const eng::ModelError& e) {
    throw DataError(e.what());
  }
  game.set_service(std::move(library));
}

bool models_loading(eng::Game& game) {
  auto* pending = game.find_service<PendingModels>();
  // A zero wait only polls, so this can be asked every frame without stalling.
  return pending && pending->library.valid() &&
         pending->library.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

eng::ModelLibrary* model_library(eng::Game& game) {
  finish_loading_models(game);
  return game.find_service<eng::ModelLibrary>();
}

const eng::Model* find_model(eng::Game& game, const std::string& name) {
  eng::ModelLibrary* library = model_library(game);
  return library ? library->load_model(name).get() : nullptr;
}

eng::Object* find_descendant(eng::Object& root, std::string_view name) {
  for (eng::Object* c : root.transform().children()) {
    // Each child is tested before its own subtree, and root itself is never matched. With
    // duplicate names the first in depth-first order wins.
    if (c->name() == name) return c;
    if (eng::Object* d = find_descendant(*c, name)) return d;
  }
  return nullptr;
}

eng::Object& place_model(eng::Object& parent, const eng::Model& model, const std::vector<Tint>& tints) {
  return eng::instantiate_model(parent.scene(), &parent, model, [&tints](eng::Material& m) {
    // Alpha stays the model's own, so tinted glass keeps its transparency. The loop does not stop
    // at a match: if two tints name one material, the later one wins.
    for (const Tint& t : tints)
      if (m.name == t.material) m.color = {t.color.r, t.color.g, t.color.b, m.color.a};
  });
}

}  // namespace content
