#pragma once
// The full-screen ad on screen, as a model the window backend draws: a "Test ad" card with a
// close control. One full-screen ad at a time. While an ad is shown it is also the topmost
// layer of the scene's UI (kept across loads): a backdrop over the whole screen that takes
// every press, and on it the button "CloseAd" where the close control is drawn, so the
// pointer, Escape, the pad's B and a script's "click CloseAd" all close it the same way.
// Headless, the ad closes by itself after auto_close_seconds of real time.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/game.h"
#include "engine/core/ref.h"
#include "engine/simulated/primary_ads.h"
#include "engine/ui/widgets.h"

namespace eng {

class Object;

inline constexpr const char* kCloseAdObject = "CloseAd";
inline constexpr const char* kTestAdTitle = "Test ad";

// The ad's layer: drawn over every canvas of the scene.
inline constexpr const char* kFullScreenAdLayer = "FullScreenAd";
inline constexpr int kOverlaySortOrder = 1 << 20;
// The close control: on the top right corner of the card, which covers the middle 70 % of
// the screen, so it is anchored at that fraction of the canvas (any window shape) and placed
// from there in reference pixels (y up).
inline constexpr Vec2 kAdCloseAnchor{0.85f, 0.85f};
inline constexpr RectTransform::Rect kAdCloseRect{-24, -24, 48, 48};

// An overlay's layer of the scene's UI, kept across scene loads: a canvas above every other
// with a backdrop over the whole screen that takes the presses meant for what lies below
// (transparent: the window backend draws the overlay itself). Returns the canvas object;
// add the overlay's own controls under it.
Object& make_overlay_layer(Game& game, const char* name, int sort_order = kOverlaySortOrder);
// A control of such a layer at a rectangle in reference pixels (y up), its corner placed
// from the anchor (fractions of the layer, (0, 0) bottom left).
Button& add_overlay_button(Object& layer, const char* name, const RectTransform::Rect& rect,
                           Vec2 anchor = {0, 0});

enum class FullScreenFormat { Interstitial, Rewarded };

struct ShownAd {
  std::string network;  // "primary" or "secondary"
  std::string unit;     // ad unit identifier or placement name
  FullScreenFormat format = FullScreenFormat::Interstitial;
  std::string title = kTestAdTitle;
  double shown_at = 0;  // real seconds since start
  // Rewarded formats: real seconds of watching that earn the reward / complete the video.
  double video_seconds = 0;
  bool reward_earned = false;
};

// Banner placement in screen pixels, origin top left.
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
};
// Where a banner of that size and position sits on a screen of width x height pixels, at
// dp_scale pixels per density-independent pixel. The smart banner spans the width; its
// height is 32, 50 or 90 dp by the screen's height in dp (<= 400, <= 720, above).
ScreenRect banner_rect(const AdSize& size, AdPosition position, float width, float height,
                       float dp_scale = 1);

class AdOverlay : public Service {
 public:
  struct Handlers {
    std::function<void()> on_reward;               // the video was watched long enough
    std::function<void(bool completed)> on_close;  // completed: watched to the end
    std::function<void()> on_click;                // the viewer pressed the ad itself
  };

  explicit AdOverlay(Game& game) : game_(&game) {}
  ~AdOverlay() override;

  // Puts an ad on screen. False when another ad is already shown.
  bool show(ShownAd ad, Handlers handlers, std::shared_ptr<void> keep_alive = nullptr);
  // The ad on screen, or null.
  const ShownAd* current() const { return current_ ? &current_->ad : nullptr; }
  bool showing() const { return current_ != nullptr; }
  // The close control: takes the ad off screen; its close report follows at the start of
  // the next frame.
  void close();
  // The viewer pressed the ad's card (not its close control).
  void click_ad();
  // Real seconds after which a shown ad closes by itself (headless); none: stays until closed.
  std::optional<double> auto_close_seconds;
  // Ads shown since start.
  int shown_count() const { return shown_count_; }

 private:
  struct Current {
    ShownAd ad;
    Handlers handlers;
    std::shared_ptr<void> keep_alive;
    std::uint64_t serial = 0;
  };
  void watch(std::uint64_t serial);
  void make_close_object();
  void remove_close_object();

  Game* game_;
  std::unique_ptr<Current> current_;
  std::uint64_t next_serial_ = 1;
  int shown_count_ = 0;
  Ref<Object> close_object_;
};

}  // namespace eng
