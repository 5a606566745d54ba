/*
 * Lists the recordings in a folder and lets the player ask for one to be played. Opening the panel
 * reads the folder afresh, parses each recording into an entry, sorts the entries and builds a row
 * for the first few. WATCH does not play anything itself: it leaves a request in the ReplayLibrary
 * service. The button callbacks share one Menu, which holds the widgets they need to change.
 */
#include "content/features/replay_menu.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "content/ui_kit/ui_kit.h"
#include "engine/platform/files/file_io.h"
#include "engine/replay/replay_file.h"
#include "engine/replay/state_hash.h"
#include "engine/ui/widgets.h"

namespace content {
namespace {

constexpr std::size_t kRows = 8;
constexpr eng::Color kDim{0, 0, 0, 0.6f};
constexpr eng::Color kSoft{0.8f, 0.84f, 0.92f, 1};

std::string meta(const eng::ReplayHeader& h, const std::string& key) {
  const auto it = h.meta.find(key);
  return it == h.meta.end() ? std::string() : it->second;
}

// "20261223-171500" as "2026-12-23 17:15"; anything else as it stands.
std::string readable_date(const std::string& stamp) {
  // Thirteen characters reach the end of the minutes, the last part used; any seconds are dropped.
  if (stamp.size() < 13 || stamp[8] != '-') return stamp;
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) +
         ":" + stamp.substr(11, 2);
}

std::optional<ReplayEntry> entry_of(const std::filesystem::path& file,
                                    const std::vector<std::string>& vehicles) {
  // Ours are kilobytes; a huge file here is something else.
  const eng::FileRead read = eng::read_small_file(file, 64 * eng::kMiB, "recording");
  if (!read.ok()) return std::nullopt;
  const std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
  std::string error;
  const auto r = eng::parse_replay(bytes, error);
  if (!r) return std::nullopt;
  ReplayEntry e;
  e.file = file;
  // The file name alone decides this, not anything recorded inside.
  e.best = file.filename().string().starts_with("best-");
  e.level = meta(r->header, "level");
  if (e.level.empty()) e.level = "free roam";
  const std::string v = meta(r->header, "vehicle");
  // A missing vehicle becomes -1 and so shows as "-", as does an index past the list: with four
  // names, "3" gives the last and "4" gives "-".
  const int index = v.empty() ? -1 : std::atoi(v.c_str());
  e.vehicle = index >= 0 && index < static_cast<int>(vehicles.size())
                  ? vehicles[static_cast<std::size_t>(index)]
                  : "-";
  e.date = readable_date(meta(r->header, "date"));
  e.time = meta(r->header, "time");
  if (e.time.empty()) e.time = meta(r->header, "length");
  return e;
}

// Kept alive by the callbacks that hold a shared_ptr to it. rows is replaced on each opening, and
// the references are tested before use.
struct Menu {
  eng::Ref<eng::Object> card;
  eng::Ref<eng::Object> rows;
  eng::Ref<eng::Text> camera;
  std::vector<std::string> vehicles;
};

// Destroys the rows of the previous opening before building new ones, or the two sets would lie
// over each other. No library, an empty folder path and a folder without loadable recordings all
// lead to the same note.
void fill_rows(eng::Game& game, const std::shared_ptr<Menu>& menu) {
  if (!menu->card) return;
  if (menu->rows) menu->rows->destroy();
  eng::Object& rows = ui::group(*menu->card, "ReplayRows", {450, 280, 900, 560});
  rows.set_tag(std::string(eng::kUnrecordedTag));
  menu->rows = rows;
  auto* library = game.find_service<ReplayLibrary>();
  const std::vector<ReplayEntry> entries = library && !library->dir.empty()
                                               ? list_replays(library->dir, menu->vehicles)
                                               : std::vector<ReplayEntry>{};
  if (entries.empty()) {
    ui::label(rows, "NoReplays", {450, 300, 800, 40}, "No runs kept yet: play, and your runs appear here.",
              24, kSoft);
    return;
  }
  // Personal bests sort first, so they take the eight places before recent runs do. The last row
  // sits at 440 - 7 * 44 = 132, clear of the buttons along the bottom of the card.
  for (std::size_t i = 0; i < std::min(entries.size(), kRows); ++i) {
    const ReplayEntry& e = entries[i];
    const float y = 440 - 44.f * static_cast<float>(i);
    const std::string text = std::string(e.best ? "BEST  " : "RUN  ") + e.level + "   " + e.vehicle + "   " +
                             e.date + (e.time.empty() ? "" : "   " + e.time);
    ui::label(rows, "ReplayRow" + std::to_string(i), {390, y, 700, 36}, text, 22,
              e.best ? ui::kGold : eng::kWhite, eng::TextAlign::MiddleLeft);
    // The callback needs its own copy of the path, as entries is gone once this function returns.
    const std::filesystem::path file = e.file;
    eng::Game* g = &game;
    ui::button(
        rows, "WatchReplay" + std::to_string(i), {810, y, 130, 38}, "WATCH",
        [g, file] {
          // The library is looked up at the click and the camera choice is copied then, so
          // switching the camera later does not alter this request. Another click replaces a
          // request not yet taken.
          if (auto* lib = g->find_service<ReplayLibrary>())
            lib->pending = ReplayLibrary::Watch{file, lib->follow};
        },
        ui::kGreenBtn, 20);
  }
}

}  // namespace

std::vector<ReplayEntry> list_replays(const std::filesystem::path& dir,
                                      const std::vector<std::string>& vehicle_names) {
  std::vector<ReplayEntry> out;
  // With the error code, a folder that is missing or cannot be opened gives an empty list instead
  // of an exception.
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(dir, ec)) {
    // Tests the extension first, so other files are never opened or parsed.
    if (f.path().extension() != ".dmr" || !f.is_regular_file(ec)) continue;
    if (auto e = entry_of(f.path(), vehicle_names)) out.push_back(std::move(*e));
  }
  // Dates begin with the year, so comparing them as text puts them in time order. They stop at the
  // minute, so the file name settles runs that share one and keeps the order the same on every
  // opening.
  std::sort(out.begin(), out.end(), [](const ReplayEntry& a, const ReplayEntry& b) {
    if (a.best != b.best) return a.best;
    if (a.date != b.date) return a.date > b.date;
    return a.file.filename() > b.file.filename();
  });
  return out;
}

void build_replay_menu(eng::Object& canvas, eng::Object& main_panel, std::vector<std::string> vehicle_names) {
  auto menu = std::make_shared<Menu>();
  menu->vehicles = std::move(vehicle_names);
  auto& backdrop = ui::image(canvas, "ReplaysPanel", {640, 360, 1280, 720}, kDim, "").object();
  auto& card = ui::image(backdrop, "Card", {640, 360, 900, 560}, ui::kPanel).object();
  menu->card = card;
  ui::label(card, "Heading", {450, 515, 800, 56}, "REPLAYS", 44, ui::kGold);
  eng::Game* game = &canvas.scene().game();
  eng::Ref<eng::Object> panel = backdrop;
  // Without a library a click changes nothing, the caption included.
  auto& camera = ui::button(
      card, "ReplayCamera", {210, 42, 300, 56}, "CAMERA: FOLLOW",
      [game, menu] {
        auto* lib = game->find_service<ReplayLibrary>();
        if (!lib) return;
        lib->follow = !lib->follow;
        if (menu->camera) menu->camera->set_text(lib->follow ? "CAMERA: FOLLOW" : "CAMERA: FREE");
      },
      ui::kBlueBtn, 22);
  // The callback was made before its caption could be found, so it reaches the caption through the
  // shared Menu.
  menu->camera = ui::text_of(camera.object());
  ui::button(
      card, "CloseReplays", {720, 42, 200, 56}, "BACK",
      [panel] {
        if (panel) panel->set_active(false);
      },
      ui::kGreyBtn, 24)
      .back_control = true;  // Escape closes the list, as BACK does
  backdrop.set_active(false);
  // Filling the rows at each opening, not once at build time, lets runs kept since the last look
  // appear.
  ui::button(
      main_panel, "OpenReplays", {1140, 250, 230, 60}, "REPLAYS",
      [game, menu, panel] {
        if (!panel) return;
        panel->set_active(true);
        fill_rows(*game, menu);
      },
      ui::kBlueBtn, 26);
}

}  // namespace content
