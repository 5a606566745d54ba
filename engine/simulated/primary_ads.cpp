/*
 * Simulates an ad network whose banners and full-screen ads load after a set latency and succeed
 * or fail with a named error. Loads of both kinds go through answer_load(), which picks the
 * result; the ad object turns it into its state and then raises the event. A full-screen ad has to
 * be loaded before show() hands it to the shared AdOverlay, whose handlers bring the reward and
 * the close back as events. Pending loads hold their ad weakly, while an ad on screen is held
 * strongly until its closed event is out.
 */
#include "engine/simulated/primary_ads.h"

#include <algorithm>

#include "engine/platform/application.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/simulated/deliver.h"
#include "engine/simulated/services.h"

namespace eng {

const AdSize AdSize::Banner{320, 50, false};
const AdSize AdSize::MediumRectangle{300, 250, false};
// The zeros are never used as a size: banner_rect() computes both sides and ad_size_name() answers
// "smart".
const AdSize AdSize::SmartBanner{0, 0, true};

bool is_test_ad_unit(std::string_view ad_unit) {
  return ad_unit == kTestBannerUnit || ad_unit == kTestInterstitialUnit || ad_unit == kTestRewardedUnit;
}

std::string ad_size_name(const AdSize& size) {
  if (size.smart) return "smart";
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

const char* ad_position_name(AdPosition position) {
  switch (position) {
    case AdPosition::Top:
      return "Top";
    case AdPosition::Bottom:
      return "Bottom";
    case AdPosition::TopLeft:
      return "TopLeft";
    case AdPosition::TopRight:
      return "TopRight";
    case AdPosition::BottomLeft:
      return "BottomLeft";
    case AdPosition::BottomRight:
      return "BottomRight";
    case AdPosition::Center:
      return "Center";
  }
  return "Top";
}

const char* ad_error_name(AdErrorCode code) {
  switch (code) {
    case AdErrorCode::InternalError:
      return "InternalError";
    case AdErrorCode::InvalidRequest:
      return "InvalidRequest";
    case AdErrorCode::NetworkError:
      return "NetworkError";
    case AdErrorCode::NoFill:
      return "NoFill";
  }
  return "InternalError";
}

namespace {

// The network's unit identifiers read "ca-app-pub-<publisher>/<unit>".
bool well_formed_unit(std::string_view unit) {
  // The prefix is 11 characters long. "ca-app-pub-12/34" passes, with its slash at 13 of 16
  // characters; "ca-app-pub-/34" fails because the slash directly follows the prefix, and
  // "ca-app-pub-12/" because nothing follows the slash. The characters in between are not checked.
  constexpr std::string_view prefix = "ca-app-pub-";
  if (unit.substr(0, prefix.size()) != prefix) return false;
  const auto slash = unit.find('/', prefix.size());
  return slash != std::string_view::npos && slash > prefix.size() && slash + 1 < unit.size();
}

}  // namespace

// ---- network ----

PrimaryAdNetwork::PrimaryAdNetwork(Game& game, AdSimulation sim) : simulation(sim), game_(&game) {}
PrimaryAdNetwork::~PrimaryAdNetwork() = default;

// The flag is set before the callback runs, so the callback already sees the network as
// initialised. An empty callback is accepted. answer_load() does not look at the flag.
void PrimaryAdNetwork::initialize(std::function<void()> on_complete) {
  record("initialize");
  deliver_after(*game_, simulation.latency, [this, done = std::move(on_complete)] {
    initialized_ = true;
    if (done) done();
  });
}

// The latency is read when the request is made, the fill setting when the answer is due. The order
// of the checks decides which error wins: a malformed unit reports InternalError even while
// offline, and a lost connection hides a missing fill.
void PrimaryAdNetwork::answer_load(std::string ad_unit, std::function<void(bool, AdErrorEventArgs)> answer) {
  deliver_after(*game_, simulation.latency, [this, unit = std::move(ad_unit), answer = std::move(answer)] {
    // Decided when the answer arrives: a connection lost meanwhile fails the request.
    if (!well_formed_unit(unit))
      answer(false, {AdErrorCode::InternalError, "Invalid ad unit identifier: " + unit});
    else if (application(*game_).reachability() == Reachability::NotReachable)
      answer(false, {AdErrorCode::NetworkError, "No network connection"});
    else if (!simulation.fill)
      answer(false, {AdErrorCode::NoFill, "No ad to show"});
    else
      answer(true, {});
  });
}

std::vector<std::shared_ptr<const BannerView>> PrimaryAdNetwork::banners() const {
  std::vector<std::shared_ptr<const BannerView>> out;
  // The list holds weak pointers. Expired entries are skipped here and pruned in create(); a
  // destroyed banner somebody still holds stays in the list but is left out of the result.
  for (auto& w : banners_)
    if (auto b = w.lock(); b && !b->is_destroyed()) out.push_back(b);
  // Serials are handed out at construction, so this is creation order.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->serial() < b->serial(); });
  return out;
}

std::vector<std::shared_ptr<const BannerView>> PrimaryAdNetwork::visible_banners() const {
  auto all = banners();
  std::erase_if(all, [](auto& b) { return !b->visible(); });
  return all;
}

// ---- banners ----

std::shared_ptr<BannerView> BannerView::create(Game& game, std::string ad_unit, AdSize size,
                                               AdPosition position) {
  PrimaryAdNetwork& net = primary_ads(game);
  std::shared_ptr<BannerView> b(new BannerView(net, std::move(ad_unit), size, position));
  // Can only be set once a shared_ptr owns the banner, so not in the constructor. load() copies it
  // into its callback as a weak pointer, which lets a pending load outlive the banner without
  // keeping it alive.
  b->self_ = b;
  std::erase_if(net.banners_, [](auto& w) { return w.expired(); });
  net.banners_.push_back(b);
  net.record("banner create " + b->ad_unit_ + " " + ad_size_name(size) + " " + ad_position_name(position));
  return b;
}

BannerView::BannerView(PrimaryAdNetwork& network, std::string ad_unit, AdSize size, AdPosition position)
    : network_(&network),
      ad_unit_(std::move(ad_unit)),
      size_(size),
      position_(position),
      serial_(network.next_serial_++) {}

BannerView::~BannerView() = default;

void BannerView::load(const AdRequest& /*request*/) {
  network_->record("banner load " + ad_unit_ + " " + ad_size_name(size_) + " " + ad_position_name(position_));
  // A load on a destroyed banner is still recorded, but nothing is requested and no event follows.
  if (destroyed_) return;
  // A refresh passes through Loading as well; loaded_once_ is what remembers that an earlier ad is
  // there to fall back on.
  state_ = AdLoadState::Loading;
  network_->answer_load(ad_unit_, [weak = self_](bool filled, AdErrorEventArgs error) {
    auto self = weak.lock();
    // Checked again because the banner can be dropped or destroyed while the latency runs; it then
    // hears nothing.
    if (!self || self->destroyed_) return;
    if (filled) {
      self->state_ = AdLoadState::Loaded;
      self->loaded_once_ = true;
      self->on_loaded.raise(*self, {});
    } else {
      // A refresh that fails keeps showing the ad already loaded.
      self->state_ = self->loaded_once_ ? AdLoadState::Loaded : AdLoadState::Failed;
      self->on_failed_to_load.raise(*self, error);
    }
  });
}

// Only marks the banner. The object lives until its last owner lets go, but banners() leaves it
// out from now on.
void BannerView::destroy() {
  destroyed_ = true;
  hidden_ = true;
}

// ---- full-screen formats ----

FullScreenAdBase::FullScreenAdBase(PrimaryAdNetwork& network, std::string ad_unit, bool rewarded)
    : network_(&network), ad_unit_(std::move(ad_unit)), rewarded_(rewarded) {}

void FullScreenAdBase::load(const AdRequest& /*request*/) {
  network_->record(std::string(rewarded_ ? "rewarded" : "interstitial") + " load " + ad_unit_);
  std::weak_ptr<FullScreenAdBase> weak = shared_self();
  // One load at a time, and none after showing. A refusal leaves state_ alone, so a load already
  // under way still completes. The error comes at the start of the next frame, not from inside
  // this call.
  if (state_ == AdLoadState::Loading || state_ == AdLoadState::Shown) {
    const char* why =
        state_ == AdLoadState::Loading ? "The ad is already loading" : "The ad has already been shown";
    deliver_after(network_->game(), 0, [weak, why] {
      if (auto self = weak.lock()) self->raise_failed_to_load({AdErrorCode::InvalidRequest, why});
    });
    return;
  }
  state_ = AdLoadState::Loading;
  network_->answer_load(ad_unit_, [weak](bool filled, AdErrorEventArgs error) {
    auto self = weak.lock();
    if (!self) return;
    if (filled) {
      self->state_ = AdLoadState::Loaded;
      self->raise_loaded();
    } else {
      self->state_ = AdLoadState::Failed;
      self->raise_failed_to_load(error);
    }
  });
}

void FullScreenAdBase::show() {
  network_->record(std::string(rewarded_ ? "rewarded" : "interstitial") + " show " + ad_unit_);
  Game& game = network_->game();
  // A strong pointer, unlike in load(): the caller may drop the ad once it is shown and its events
  // still arrive.
  std::shared_ptr<FullScreenAdBase> self = shared_self();
  auto fail = [&game, self](std::string why) {
    deliver_after(game, 0, [self, why] { self->raise_failed_to_show({AdErrorCode::InvalidRequest, why}); });
  };
  if (state_ != AdLoadState::Loaded) return fail("The ad is not ready to be shown");
  AdOverlay& overlay = ad_overlay(game);
  // The state stays Loaded here, so the same ad can be shown once the other one has closed.
  if (overlay.showing()) return fail("Another full-screen ad is on screen");

  ShownAd ad;
  ad.network = "primary";
  ad.unit = ad_unit_;
  ad.format = rewarded_ ? FullScreenFormat::Rewarded : FullScreenFormat::Interstitial;
  ad.video_seconds = network_->simulation.video_seconds;
  AdOverlay::Handlers handlers;
  // The overlay reports from a click or a timer; the ad's events go out at the start of the
  // next frame like every other network report.
  handlers.on_reward = [&game, self] { deliver_after(game, 0, [self] { self->raise_earned_reward(); }); };
  // The clock is released at once, inside the overlay's close(), while the closed event waits for
  // the next frame. An earned reward was queued before it and so arrives first.
  handlers.on_close = [&game, self](bool) {
    game.clock().set_held(false);
    deliver_after(game, 0, [self] { self->raise_closed(); });
  };
  // From here on both load() and another show() are refused, so each object serves one showing.
  state_ = AdLoadState::Shown;
  // As on a phone, the game behind a full-screen ad stands still until the ad closes; the
  // ad's own events still arrive.
  if (overlay.show(std::move(ad), std::move(handlers), self)) game.clock().set_held(true);
  // Comes before the reward and closed events even with a zero-length video: the overlay's timers
  // fire next frame at the earliest, and their handlers defer by one more.
  deliver_after(game, 0, [self] { self->raise_opening(); });
}

// The caller owns the ad; unlike banners, it is not entered in a list of the network. Dropped
// before its load is answered, it raises no event.
std::shared_ptr<InterstitialAd> InterstitialAd::create(Game& game, std::string ad_unit) {
  std::shared_ptr<InterstitialAd> ad(new InterstitialAd(primary_ads(game), std::move(ad_unit)));
  return ad;
}

std::shared_ptr<RewardedAd> RewardedAd::create(Game& game, std::string ad_unit) {
  std::shared_ptr<RewardedAd> ad(new RewardedAd(primary_ads(game), std::move(ad_unit)));
  return ad;
}

std::shared_ptr<RewardedInterstitialAd> RewardedInterstitialAd::create(Game& game, std::string ad_unit) {
  std::shared_ptr<RewardedInterstitialAd> ad(
      new RewardedInterstitialAd(primary_ads(game), std::move(ad_unit)));
  return ad;
}

}  // namespace eng
