#pragma once
// The primary ad network's client: banners, interstitials and rewarded ads addressed by
// ad unit identifiers, each loaded with an ad request. The network itself cannot be
// reached from here, so this client simulates it: a load answers after the configured
// latency (real time) with a fill or a no-fill, full-screen formats are shown through the
// AdOverlay, and every event is raised on the main thread at the start of a frame.
//
// Ad objects are held by shared_ptr. Dropping the last reference releases the ad: a
// dropped banner leaves the screen and a pending load of a dropped ad reports to nobody.
// A full-screen ad on screen is held by the overlay until it closes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game.h"

namespace eng {

// The published test ad units: always filled, whatever the production settings.
inline constexpr std::string_view kTestBannerUnit = "ca-app-pub-3940256099942544/6300978111";
inline constexpr std::string_view kTestInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";
inline constexpr std::string_view kTestRewardedUnit = "ca-app-pub-3940256099942544/5224354917";
bool is_test_ad_unit(std::string_view ad_unit);

// Targeting of one load. The game always sends a default request.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

struct AdSize {
  int width = 320;  // density-independent pixels; ignored for the smart banner
  int height = 50;
  bool smart = false;  // full screen width, height chosen by the network

  static const AdSize Banner;           // 320x50
  static const AdSize MediumRectangle;  // 300x250
  static const AdSize SmartBanner;      // full width
  friend bool operator==(const AdSize&, const AdSize&) = default;
};
std::string ad_size_name(const AdSize& size);  // "320x50", "300x250", "smart"

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* ad_position_name(AdPosition position);

enum class AdErrorCode {
  InternalError,   // the unit identifier is empty or malformed
  InvalidRequest,  // the ad was already loading or has been shown
  NetworkError,    // no network reachable
  NoFill,          // the network had no ad to serve
};
const char* ad_error_name(AdErrorCode code);

struct AdEventArgs {};
struct AdErrorEventArgs {
  AdErrorCode code = AdErrorCode::InternalError;
  std::string message;
};
struct Reward {
  std::string type = "coins";
  double amount = 1;
};

// An ad event: handlers attach with add (which returns the id) and detach with remove.
// Raising calls a copy of the list, so a handler may detach itself or others.
template <class Sender, class Args>
class AdEvent {
 public:
  using Handler = std::function<void(Sender& sender, const Args& args)>;
  int add(Handler handler) {
    handlers_.push_back({next_id_, std::move(handler)});
    return next_id_++;
  }
  void remove(int id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
  }
  std::size_t size() const { return handlers_.size(); }
  void raise(Sender& sender, const Args& args) const {
    auto copy = handlers_;
    for (auto& e : copy) e.fn(sender, args);
  }

 private:
  struct Entry {
    int id;
    Handler fn;
  };
  std::vector<Entry> handlers_;
  int next_id_ = 1;
};

class PrimaryAdNetwork;

// State every primary ad object shares.
enum class AdLoadState {
  Idle,     // created, no request yet
  Loading,  // a request is out
  Loaded,   // filled and ready (banners: on screen unless hidden)
  Failed,   // the last request failed; a new load may be issued
  Shown,    // full-screen formats: shown once, spent
};

class BannerView {
 public:
  // Creates a banner with the game's primary network (installed on first use).
  static std::shared_ptr<BannerView> create(Game& game, std::string ad_unit, AdSize size,
                                            AdPosition position);
  ~BannerView();

  // Requests an ad; the banner appears once loaded unless hidden. A banner that has
  // loaded may be loaded again (a refresh): it stays on screen meanwhile.
  void load(const AdRequest& request);
  void hide() { hidden_ = true; }
  void show() { hidden_ = false; }
  // Takes the banner off the screen for good; later loads are refused.
  void destroy();

  bool is_loaded() const { return loaded_once_; }
  bool is_hidden() const { return hidden_; }
  bool is_destroyed() const { return destroyed_; }
  // On screen: loaded, not hidden, not destroyed.
  bool visible() const { return loaded_once_ && !hidden_ && !destroyed_; }
  AdLoadState state() const { return state_; }
  const std::string& ad_unit() const { return ad_unit_; }
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  // Order of creation, for drawing later banners over earlier ones.
  std::uint64_t serial() const { return serial_; }

  AdEvent<BannerView, AdEventArgs> on_loaded;
  AdEvent<BannerView, AdErrorEventArgs> on_failed_to_load;

 private:
  friend class PrimaryAdNetwork;
  BannerView(PrimaryAdNetwork& network, std::string ad_unit, AdSize size, AdPosition position);
  PrimaryAdNetwork* network_;
  std::weak_ptr<BannerView> self_;
  std::string ad_unit_;
  AdSize size_;
  AdPosition position_;
  std::uint64_t serial_ = 0;
  AdLoadState state_ = AdLoadState::Idle;
  bool loaded_once_ = false;
  bool hidden_ = false;
  bool destroyed_ = false;
};

// A full-screen ad shown once: load, is_loaded, show. Shared by interstitials and the
// rewarded formats.
class FullScreenAdBase {
 public:
  virtual ~FullScreenAdBase() = default;
  // Requests an ad. Refused (failed-to-load with InvalidRequest) while loading or after
  // the ad was shown; after a failure a new load may be issued.
  void load(const AdRequest& request);
  bool is_loaded() const { return state_ == AdLoadState::Loaded; }
  AdLoadState state() const { return state_; }
  // Shows the loaded ad full-screen over the game. Not loaded, or another full-screen ad
  // already on screen: nothing is shown and on_failed_to_show is raised.
  void show();
  const std::string& ad_unit() const { return ad_unit_; }

 protected:
  FullScreenAdBase(PrimaryAdNetwork& network, std::string ad_unit, bool rewarded);
  virtual void raise_loaded() = 0;
  virtual void raise_failed_to_load(const AdErrorEventArgs& args) = 0;
  virtual void raise_opening() = 0;
  virtual void raise_failed_to_show(const AdErrorEventArgs& args) = 0;
  virtual void raise_earned_reward() {}
  virtual void raise_closed() = 0;
  virtual std::shared_ptr<FullScreenAdBase> shared_self() = 0;

 private:
  friend class PrimaryAdNetwork;
  PrimaryAdNetwork* network_;
  std::string ad_unit_;
  bool rewarded_;
  AdLoadState state_ = AdLoadState::Idle;
};

class InterstitialAd : public FullScreenAdBase, public std::enable_shared_from_this<InterstitialAd> {
 public:
  static std::shared_ptr<InterstitialAd> create(Game& game, std::string ad_unit);

  AdEvent<InterstitialAd, AdEventArgs> on_loaded;
  AdEvent<InterstitialAd, AdErrorEventArgs> on_failed_to_load;
  AdEvent<InterstitialAd, AdEventArgs> on_opening;
  AdEvent<InterstitialAd, AdErrorEventArgs> on_failed_to_show;
  AdEvent<InterstitialAd, AdEventArgs> on_closed;

 private:
  InterstitialAd(PrimaryAdNetwork& network, std::string ad_unit)
      : FullScreenAdBase(network, std::move(ad_unit), false) {}
  void raise_loaded() override { on_loaded.raise(*this, {}); }
  void raise_failed_to_load(const AdErrorEventArgs& a) override { on_failed_to_load.raise(*this, a); }
  void raise_opening() override { on_opening.raise(*this, {}); }
  void raise_failed_to_show(const AdErrorEventArgs& a) override { on_failed_to_show.raise(*this, a); }
  void raise_closed() override { on_closed.raise(*this, {}); }
  std::shared_ptr<FullScreenAdBase> shared_self() override { return shared_from_this(); }
};

// A rewarded video: the viewer earns the reward by watching it to the end; closing it
// earlier earns nothing.
class RewardedAd : public FullScreenAdBase, public std::enable_shared_from_this<RewardedAd> {
 public:
  static std::shared_ptr<RewardedAd> create(Game& game, std::string ad_unit);

  AdEvent<RewardedAd, AdEventArgs> on_loaded;
  AdEvent<RewardedAd, AdErrorEventArgs> on_failed_to_load;
  AdEvent<RewardedAd, AdEventArgs> on_opening;
  AdEvent<RewardedAd, AdErrorEventArgs> on_failed_to_show;
  AdEvent<RewardedAd, Reward> on_user_earned_reward;
  AdEvent<RewardedAd, AdEventArgs> on_closed;

 protected:
  RewardedAd(PrimaryAdNetwork& network, std::string ad_unit)
      : FullScreenAdBase(network, std::move(ad_unit), true) {}

 private:
  void raise_loaded() override { on_loaded.raise(*this, {}); }
  void raise_failed_to_load(const AdErrorEventArgs& a) override { on_failed_to_load.raise(*this, a); }
  void raise_opening() override { on_opening.raise(*this, {}); }
  void raise_failed_to_show(const AdErrorEventArgs& a) override { on_failed_to_show.raise(*this, a); }
  void raise_earned_reward() override { on_user_earned_reward.raise(*this, Reward{}); }
  void raise_closed() override { on_closed.raise(*this, {}); }
  std::shared_ptr<FullScreenAdBase> shared_self() override { return shared_from_this(); }
};

// A rewarded ad shown at a natural break, without an opt-in button. Same life as RewardedAd.
class RewardedInterstitialAd : public RewardedAd {
 public:
  static std::shared_ptr<RewardedInterstitialAd> create(Game& game, std::string ad_unit);

 private:
  RewardedInterstitialAd(PrimaryAdNetwork& network, std::string ad_unit)
      : RewardedAd(network, std::move(ad_unit)) {}
};

// How the simulated networks answer. Set from the launch options; tests change it freely.
struct AdSimulation {
  bool fill = true;            // --ads fill|nofill
  double latency = 1.0;        // --ad-latency: real seconds from a request to its answer
  double video_seconds = 4.0;  // a rewarded video must be watched this long to earn the reward
};

class PrimaryAdNetwork : public Service {
 public:
  PrimaryAdNetwork(Game& game, AdSimulation simulation);
  ~PrimaryAdNetwork() override;

  // Starts the network; on_complete runs on a later frame. Loads need not wait for it.
  void initialize(std::function<void()> on_complete);
  bool initialized() const { return initialized_; }

  AdSimulation simulation;

  // Banners currently on screen, earliest first (the window backend draws these).
  std::vector<std::shared_ptr<const BannerView>> visible_banners() const;
  // Every banner still alive, visible or not.
  std::vector<std::shared_ptr<const BannerView>> banners() const;

  // What the game asked of the network, one line a call, e.g.
  // "banner load ca-app-pub-3940256099942544/6300978111 320x50 TopRight" (tests read it).
  const std::vector<std::string>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }

  Game& game() const { return *game_; }

 private:
  friend class BannerView;
  friend class FullScreenAdBase;
  // Answers a load after the latency: AdErrorCode or fill.
  void answer_load(std::string ad_unit, std::function<void(bool filled, AdErrorEventArgs error)> answer);
  void record(std::string line) { calls_.push_back(std::move(line)); }

  Game* game_;
  bool initialized_ = false;
  std::uint64_t next_serial_ = 1;
  std::vector<std::weak_ptr<BannerView>> banners_;
  std::vector<std::string> calls_;
};

}  // namespace eng
