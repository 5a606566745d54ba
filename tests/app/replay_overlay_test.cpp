// The replay viewer's own layer: the badge and end card it draws, what a click on the card
// chooses, and the replayed HUD laid out for the window rather than the recorded screen.
#include "app/replay_overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/replay_run.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace {

// Hundredths are rounded, not cut, and the carry runs through: 59.999 s is nearest to 6000
// hundredths, so it reads 01:00:00 and not 00:59:99. 724 s is 12 * 60 + 4, and a negative time
// reads as zero.
TEST(ReplayOverlay, TheClockReadsMinutesSecondsAndHundredths) {
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {
      {0, "00:00:00"}, {10.85, "00:10:85"}, {59.999, "01:00:00"}, {724, "12:04:00"}, {-3, "00:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(app::run_clock(c.seconds), c.shown) << c.seconds;
}

// The bar after each label keeps neighbours apart, so a phrase searched for in the result must
// stand within one label.
std::string all_text(const eng::Gui& gui) {
  std::string out;
  for (const eng::GuiLabel& l : gui.labels()) out += l.text + "|";
  return out;
}

// Matches the whole text and gives the first such label, or null. The pointer goes into the gui's
// own labels, so use it before the gui is drawn to again.
const eng::GuiLabel* label_of(const eng::Gui& gui, const std::string& text) {
  for (const eng::GuiLabel& l : gui.labels())
    if (l.text == text) return &l;
  return nullptr;
}

TEST(ReplayOverlay, TheBadgeSaysReplayAndTheEndCardOffersAgainAndBackOrExit) {
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 800}}) {
    for (bool exits : {false, true}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (exits ? " exits" : " back"));
      app::ReplayView view{.seconds = 12.4, .rate = 2, .paused = true, .exits = exits};
      eng::Gui gui;
      app::add_replay_overlay(gui, view, w, h);
      const std::string text = all_text(gui);
      EXPECT_NE(text.find("REPLAY  00:12:40  x2  PAUSED"), std::string::npos) << text;
      EXPECT_NE(text.find(exits ? "Esc exit" : "Esc back"), std::string::npos) << text;
      EXPECT_EQ(text.find("WATCH AGAIN"), std::string::npos) << "no card before the end";
      // The middle of the window is clicked while the run is unfinished: a card that isn't drawn
      // must not take clicks either.
      EXPECT_EQ(app::end_card_choice(view, w, h, {static_cast<float>(w) / 2, static_cast<float>(h) / 2}),
                app::ReplayChoice::None);
      for (const eng::GuiLabel& l : gui.labels()) {
        EXPECT_GE(l.x, 0);
        EXPECT_LE(l.x + l.w, static_cast<float>(w));
        EXPECT_GE(l.y, 0);
      }

      view.finished = true;
      gui.begin_pass();
      app::add_replay_overlay(gui, view, w, h);
      const eng::GuiLabel* again = label_of(gui, "WATCH AGAIN");
      const eng::GuiLabel* leave = label_of(gui, exits ? "EXIT" : "BACK");
      ASSERT_TRUE(again && leave) << all_text(gui);
      // The clicks are aimed at the labels as drawn, not at fixed numbers. If the drawing and the
      // hit test ever lay the card out differently, these checks fail.
      auto middle = [](const eng::GuiLabel& l) { return eng::Vec2{l.x + l.w / 2, l.y + l.h / 2}; };
      EXPECT_EQ(app::end_card_choice(view, w, h, middle(*again)), app::ReplayChoice::Again);
      EXPECT_EQ(app::end_card_choice(view, w, h, middle(*leave)), app::ReplayChoice::Leave);
      EXPECT_EQ(app::end_card_choice(view, w, h, {2, 2}), app::ReplayChoice::None);
    }
  }
}

TEST(ReplayOverlay, WhatTheViewerAddsIsTakenAwayAgain) {
  eng::Gui gui;
  gui.label(0, 0, 10, 10, "the game's own", 12, eng::kWhite);
  // Each round must end with just the game's one label. Anything left behind would pile up from
  // picture to picture.
  for (int picture = 0; picture < 3; ++picture) {  // a paused replay draws with no frame between
    const eng::Gui::Mark mark = gui.mark();
    app::add_replay_overlay(gui, {.finished = true}, 1280, 720);
    EXPECT_GT(gui.labels().size(), 1u);
    gui.drop_after(mark);
    ASSERT_EQ(gui.labels().size(), 1u);
    EXPECT_TRUE(gui.boxes().empty());
  }
}

TEST(ReplayOverlay, TheReplayedHudIsLaidOutForTheWindow) {
  namespace fs = std::filesystem;
  std::ifstream in(fs::path(DM_SOURCE_DIR) / "tests" / "golden" / "mission-complete.dmr", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  auto replay = eng::parse_replay(bytes, error);
  ASSERT_TRUE(replay) << error;
  auto s = app::ReplaySession::create(std::move(*replay), error);
  ASSERT_NE(s, nullptr) << error;
  eng::Game& game = s->game();
  // On into the gameplay scene (the recording starts at the splash).
  while (!game.scene().find_any("DriftTotal")) ASSERT_TRUE(s->step());
  // Read before the window layout is applied, to compare with the screen size after it.
  const int recordedW = game.gui().screen_width(), recordedH = game.gui().screen_height();
  // The drift total sits at the right edge of the HUD: in a wide window it goes with it.
  auto rightEdge = [&] {
    // The rectangle is in canvas units, so its right edge goes through the canvas's current
    // mapping to window pixels. The same call therefore gives another answer under another layout.
    eng::Object* o = game.scene().find_any("DriftTotal");
    EXPECT_NE(o, nullptr);
    const auto r = o->get<eng::RectTransform>()->canvas_rect();
    return eng::canvas_space(game).to_window({r.x + r.w, r.y}).x;
  };
  const float recorded = rightEdge();
  EXPECT_LE(recorded, static_cast<float>(recordedW));
  float wide = 0;
  // The window layout holds only while the callback runs, so the edge has to be measured inside
  // it.
  app::with_window_layout(game, 1920, 800, [&] { wide = rightEdge(); });
  // Within 120 pixels of the right side of a 1920 window.
  EXPECT_GT(wide, 1800) << "laid out at the recorded " << recordedW << "x" << recordedH;
  EXPECT_LE(wide, 1920);
  EXPECT_EQ(game.gui().screen_width(), recordedW) << "the replayed presses keep the recorded screen";
  EXPECT_EQ(game.gui().screen_height(), recordedH);
  // Played to its end because a trace of the window layout left in the game might only part the
  // run from its recorded states later on.
  while (s->step()) {
  }
  EXPECT_TRUE(s->matches()) << "drawing for the window changes nothing of the run";
}

}  // namespace
