/*
 * Finds the models folder, loads the full list of models into a ModelLibrary service and places
 * instances of them in a scene. load_models registers that service, and until it has run
 * model_library and find_model give null. place_model works on a model already found and tints it
 * by material name.
 */
#include "content/models.h"

#include <cstdio>

#include "content/scenes.h"
#include "engine/core/scene.h"
#include "engine/paths/data_root.h"

namespace content {

const std::vector<std::string>& game_model_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {
        "wheel",     "house",         "shop",  "block_low", "block_mid",       "block_tall", "tree",
        "pine",      "lamp_post",     "fence", "cone",      "barrier",         "ramp",       "arch",
        "power_box", "energy_sphere", "gift",  "coin",      "checkpoint_gate", "turntable",  "hills"};
    // Adds "vehicle_00" to "vehicle_14"; the two-digit padding is part of the name that is loaded.
    for (int i = 0; i < 15; ++i) n.push_back(vehicle_model_name(i));
    return n;
  }();
  return names;
}

std::string vehicle_model_name(int index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "vehicle_%02d", index);
  return buf;
}

std::filesystem::path models_dir() {
  std::error_code ec;
  const std::filesystem::path installed = data_dir() / "models";
  // With the error_code overload a failed check counts as no folder instead of throwing, and the
  // search goes on.
  if (std::filesystem::is_directory(installed, ec)) return installed;
  // A --data-root holding only edited data files still finds the shipped models.
  if (const auto wheel = eng::find_data_file("models/wheel.glb")) return wheel->parent_path();
  return installed;  // missing: the load names this folder
}

void load_models(eng::Game& game) {
  auto& library = game.set_service(std::make_unique<eng::ModelLibrary>(models_dir()));
  try {
    for (const std::string& name : game_model_names()) library.load_model(name);
  } catch (const eng::ModelError& e) {
    // Keeps the message but changes the type, so callers catch a bad model as they do a bad data
    // file. The library is already registered by then.
    throw DataError(e.what());
  }
}

eng::ModelLibrary* model_library(eng::Game& game) { return game.find_service<eng::ModelLibrary>(); }

const eng::Model* find_model(eng::Game& game, const std::string& name) {
  eng::ModelLibrary* library = model_library(game);
  return library ? library->load_model(name).get() : nullptr;
}

// Depth first: a child is tested before its own descendants, and its whole branch before the next
// sibling. The root itself is not tested.
eng::Object* find_descendant(eng::Object& root, std::string_view name) {
  for (eng::Object* c : root.transform().children()) {
    if (c->name() == name) return c;
    if (eng::Object* d = find_descendant(*c, name)) return d;
  }
  return nullptr;
}

eng::Object& place_model(eng::Object& parent, const eng::Model& model, const std::vector<Tint>& tints) {
  return eng::instantiate_model(parent.scene(), &parent, model, [&tints](eng::Material& m) {
    // The material keeps its own alpha, and when two tints name the same material the later one
    // wins.
    for (const Tint& t : tints)
      if (m.name == t.material) m.color = {t.color.r, t.color.g, t.color.b, m.color.a};
  });
}

}  // namespace content
