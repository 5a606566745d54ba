/*
 * Lays out and draws the replay badge and end card, and tells which card button a point hits.
 * Every size is a design length times the canvas scale of the window. Drawing and hit testing both
 * take their rectangles from card_of, so a click lands on what is seen only when both get the same
 * window size. The boxes and labels go into the caller's gui, which has to remove them again after
 * the picture.
 */
#include "app/replay_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/widgets.h"

namespace app {
namespace {

const eng::Color kBack{0.04f, 0.05f, 0.08f, 0.78f};
const eng::Color kGold{1.f, 0.8f, 0.25f, 1};
const eng::Color kSoft{0.8f, 0.84f, 0.92f, 1};
const eng::Color kButton{0.2f, 0.45f, 0.9f, 1};

// The canvas's scale for the window, so the badge grows with the HUD it sits beside.
float scale_of(int width, int height) {
  return eng::CanvasSpace::of_screen(static_cast<float>(width), static_cast<float>(height)).scale;
}

struct Rect {
  float x, y, w, h;
  // Left and top edges count as inside, right and bottom ones do not, so rectangles that touch
  // never both claim a point.
  bool contains(eng::Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

// The end card and its two controls, in window pixels.
struct Card {
  Rect card, again, leave;
};

// At scale 1 in a 1280 x 720 window the card starts at (360, 260); the buttons start at y 376 and
// span x 390 to 620 and 660 to 890, 40 pixels apart.
Card card_of(int width, int height) {
  const float s = scale_of(width, height);
  const float cw = 560 * s, ch = 200 * s;
  const float cx = (static_cast<float>(width) - cw) / 2, cy = (static_cast<float>(height) - ch) / 2;
  const float bw = 230 * s, bh = 60 * s, by = cy + ch - bh - 24 * s;
  return {{cx, cy, cw, ch}, {cx + 30 * s, by, bw, bh}, {cx + cw - 30 * s - bw, by, bw, bh}};
}

void text(eng::Gui& gui, const Rect& r, const std::string& t, float size, eng::Color c,
          eng::TextAlign align = eng::TextAlign::Center) {
  gui.label(r.x, r.y, r.w, r.h, t, static_cast<int>(std::lround(size)), c, align);
}

}  // namespace

std::string run_clock(double seconds) {
  // Rounding to whole hundredths before splitting lets the carry reach the minutes: 59.999 s
  // becomes 6000 and reads 01:00:00. Negative times read as zero, and minutes run on past 59.
  const long hundredths = std::lround(std::max(0.0, seconds) * 100);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", hundredths / 6000, hundredths / 100 % 60,
                hundredths % 100);
  return buf;
}

void add_replay_overlay(eng::Gui& gui, const ReplayView& view, int width, int height) {
  const float s = scale_of(width, height);
  // Top left, under the coin and ad badges of the HUD.
  const Rect badge{16 * s, 114 * s, 420 * s, 64 * s};
  gui.box({badge.x, badge.y, badge.w, badge.h, kBack});
  char head[96];
  std::snprintf(head, sizeof head, "REPLAY  %s  x%g%s", run_clock(view.seconds).c_str(), view.rate,
                view.paused ? "  PAUSED" : "");
  text(gui, {badge.x + 10 * s, badge.y + 4 * s, badge.w - 20 * s, 30 * s}, head, 22 * s, kGold,
       eng::TextAlign::MiddleLeft);
  const std::string keys =
      std::string("Space pause   . step   -/+ speed   C camera   Esc ") + (view.exits ? "exit" : "back");
  text(gui, {badge.x + 10 * s, badge.y + 34 * s, badge.w - 20 * s, 24 * s}, keys, 14 * s, kSoft,
       eng::TextAlign::MiddleLeft);
  if (!view.finished) return;
  const Card c = card_of(width, height);
  gui.box({c.card.x, c.card.y, c.card.w, c.card.h, {0.06f, 0.07f, 0.11f, 0.94f}});
  text(gui, {c.card.x, c.card.y + 16 * s, c.card.w, 50 * s}, "END OF THE REPLAY", 34 * s, kGold);
  text(gui, {c.card.x, c.card.y + 66 * s, c.card.w, 30 * s},
       "Enter watches again, Escape " + std::string(view.exits ? "exits" : "goes back"), 18 * s, kSoft);
  gui.box({c.again.x, c.again.y, c.again.w, c.again.h, kButton});
  text(gui, c.again, "WATCH AGAIN", 24 * s, eng::kWhite);
  gui.box({c.leave.x, c.leave.y, c.leave.w, c.leave.h, {0.35f, 0.38f, 0.45f, 1}});
  text(gui, c.leave, view.exits ? "EXIT" : "BACK", 24 * s, eng::kWhite);
}

ReplayChoice end_card_choice(const ReplayView& view, int width, int height, eng::Vec2 at) {
  // The card is not drawn before the end, so a click where its buttons would be must choose
  // nothing.
  if (!view.finished) return ReplayChoice::None;
  const Card c = card_of(width, height);
  if (c.again.contains(at)) return ReplayChoice::Again;
  if (c.leave.contains(at)) return ReplayChoice::Leave;
  return ReplayChoice::None;
}

void with_window_layout(eng::Game& game, int width, int height, const std::function<void()>& draw) {
  eng::Gui& gui = game.gui();
  // Read before the size is replaced, since the replayed presses are placed on this recorded
  // screen.
  const int recorded_w = gui.screen_width(), recorded_h = gui.screen_height();
  gui.set_screen_size(width, height);
  draw();
  gui.set_screen_size(recorded_w, recorded_h);
}

}  // namespace app
