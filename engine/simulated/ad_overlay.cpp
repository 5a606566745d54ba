/*
 * Holds at most one full-screen ad as a plain record, with a transparent layer in the scene for
 * its close button, and works out where banners sit. show() stores the ad under a fresh serial,
 * builds the layer and schedules the timers. The button and the auto-close timer both end in
 * close(), which clears the record first and reports afterwards. Timers are not cancelled on
 * close, so each carries its ad's serial and does nothing once that ad is gone.
 */
#include "engine/simulated/ad_overlay.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/simulated/deliver.h"
#include "engine/ui/widgets.h"

namespace eng {

// A smart banner ignores the size's own width and height. On a 1080 x 1920 screen at dp_scale 3
// the height is 640 dp, which picks 50 dp: the banner is 1080 x 150 pixels, and at the bottom its
// y is 1770. dp_scale must not be zero, as the smart case divides by it.
ScreenRect banner_rect(const AdSize& size, AdPosition position, float width, float height, float dp_scale) {
  float w = static_cast<float>(size.width) * dp_scale;
  float h = static_cast<float>(size.height) * dp_scale;
  if (size.smart) {
    const float height_dp = height / dp_scale;
    w = width;
    h = (height_dp <= 400 ? 32.f : height_dp <= 720 ? 50.f : 90.f) * dp_scale;
  }
  const float left = 0, centre = (width - w) / 2, right = width - w;
  const float top = 0, middle = (height - h) / 2, bottom = height - h;
  switch (position) {
    case AdPosition::Top:
      return {centre, top, w, h};
    case AdPosition::Bottom:
      return {centre, bottom, w, h};
    case AdPosition::TopLeft:
      return {left, top, w, h};
    case AdPosition::TopRight:
      return {right, top, w, h};
    case AdPosition::BottomLeft:
      return {left, bottom, w, h};
    case AdPosition::BottomRight:
      return {right, bottom, w, h};
    case AdPosition::Center:
      return {centre, middle, w, h};
  }
  return {centre, top, w, h};
}

AdOverlay::~AdOverlay() = default;

bool AdOverlay::show(ShownAd ad, Handlers handlers, std::shared_ptr<void> keep_alive) {
  if (current_) return false;
  // Overwrites whatever the caller put there; close() measures the watched time from this.
  ad.shown_at = game_->clock().real_time();
  current_ = std::make_unique<Current>(
      Current{std::move(ad), std::move(handlers), std::move(keep_alive), next_serial_++});
  ++shown_count_;
  make_close_object();
  watch(current_->serial);
  return true;
}

void AdOverlay::watch(std::uint64_t serial) {
  if (current_->ad.format == FullScreenFormat::Rewarded) {
    deliver_after(*game_, current_->ad.video_seconds, [this, serial] {
      // If ad 1 is closed early and ad 2 is up when ad 1's timer fires, the serials differ and ad
      // 2 earns nothing from it.
      if (!current_ || current_->serial != serial || current_->ad.reward_earned) return;
      current_->ad.reward_earned = true;
      if (current_->handlers.on_reward) current_->handlers.on_reward();
    });
  }
  if (auto_close_seconds) {
    deliver_after(*game_, *auto_close_seconds, [this, serial] {
      if (current_ && current_->serial == serial) close();
    });
  }
}

void AdOverlay::click_ad() {
  if (current_ && current_->handlers.on_click) current_->handlers.on_click();
}

void AdOverlay::close() {
  if (!current_) return;
  // Taken out before any handler runs: showing() is already false for them, a nested close()
  // returns at once, and the handlers stay alive until the reports are done.
  std::unique_ptr<Current> closing = std::move(current_);
  remove_close_object();
  const double watched = game_->clock().real_time() - closing->ad.shown_at;
  // The small slack absorbs rounding in the clock subtraction: 4.9999995 s watched of a 5 s video
  // counts as completed.
  const bool completed = watched + 1e-6 >= closing->ad.video_seconds;
  // Closed in the same frame the video ended: the reward timer may not have run yet.
  if (closing->ad.format == FullScreenFormat::Rewarded && completed && !closing->ad.reward_earned) {
    closing->ad.reward_earned = true;
    if (closing->handlers.on_reward) closing->handlers.on_reward();
  }
  // Called directly, after any reward, so handlers that defer their work queue the reward ahead of
  // the close.
  if (closing->handlers.on_close) closing->handlers.on_close(completed);
}

Object& make_overlay_layer(Game& game, const char* name, int sort_order) {
  Object& layer = game.scene().create(name);
  // A scene load while the overlay is up must not take its controls with it.
  layer.keep_across_loads();
  auto stretch = [](Object& o) {
    auto& r = o.add<RectTransform>();
    r.anchor_min = {0, 0};
    r.anchor_max = {1, 1};
    r.size = {0, 0};
  };
  stretch(layer);
  layer.add<Canvas>().sort_order = sort_order;
  Object& backdrop = game.scene().create(std::string(name) + "Backdrop", &layer);
  stretch(backdrop);
  backdrop.add<Image>().color = {0, 0, 0, 0};
  return layer;
}

Button& add_overlay_button(Object& layer, const char* name, const RectTransform::Rect& rect, Vec2 anchor) {
  Object& o = layer.scene().create(name, &layer);
  auto& r = o.add<RectTransform>();
  // Both anchors at one point and the pivot at the bottom left make rect.x and rect.y the offset
  // of the button's corner. The close control's -24, -24, 48, 48 is thus centred on its anchor.
  r.anchor_min = r.anchor_max = anchor;
  r.pivot = {0, 0};
  r.anchored_position = {rect.x, rect.y};
  r.size = {rect.w, rect.h};
  o.add<Image>().color = {0, 0, 0, 0};
  return o.add<Button>();
}

void AdOverlay::make_close_object() {
  // Without a scene the ad still counts as shown; it then ends through the timer or a direct
  // close().
  if (!game_->has_scene()) return;
  Object& layer = make_overlay_layer(*game_, kFullScreenAdLayer);
  Button& close_button = add_overlay_button(layer, kCloseAdObject, kAdCloseRect, kAdCloseAnchor);
  close_button.back_control = true;
  close_button.on_click.add([this] { close(); });
  close_object_.reset(&layer);
}

void AdOverlay::remove_close_object() {
  if (Object* o = close_object_.get()) {
    o->set_active(false);
    o->destroy();
  }
  close_object_.reset();
}

}  // namespace eng
