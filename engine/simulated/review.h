#pragma once
// The store's in-app review service. A client asks for a review flow and then launches it;
// both operations complete on a later frame and are polled frame by frame. The store decides
// whether its dialog is shown; the game never learns whether the player rated it. With
// --no-review-service the service is absent and every request ends with StoreNotFound.
//
// A launched flow shows the store's rating card over the game, as the simulated ads show
// theirs: the game's name, five stars, SUBMIT (once a star is chosen) and NOT NOW, pressed
// by pointer, keys or gamepad (Escape and the pad's B are NOT NOW). The launch completes when
// the card is closed; headless, the card closes by itself as NOT NOW after auto_close_seconds.
// Each request logs one line, and each flow one more when it ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game.h"

namespace eng {

enum class ReviewErrorCode {
  NoError,
  ErrorRequestingFlow,  // the store could not prepare a flow
  ErrorLaunchingFlow,   // the flow could not be shown (e.g. its info was already used)
  StoreNotFound,        // no store on this device
};
const char* review_error_name(ReviewErrorCode code);

// A prepared review flow; one info launches one flow.
struct ReviewInfo {
  std::uint64_t id = 0;
};

class ReviewOperation {
 public:
  bool is_done() const { return done_; }
  // Meaningful once done.
  ReviewErrorCode error() const { return error_; }

 private:
  friend class ReviewManager;
  bool done_ = false;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
};

class RequestFlowOperation : public ReviewOperation {
 public:
  // The flow's info once done without error; null otherwise.
  std::shared_ptr<const ReviewInfo> result() const { return info_; }

 private:
  friend class ReviewManager;
  std::shared_ptr<const ReviewInfo> info_;
};

class LaunchFlowOperation : public ReviewOperation {};

// The rating card's layer and controls, by object name.
inline constexpr const char* kReviewPromptLayer = "StoreReviewPrompt";
inline constexpr const char* kReviewSubmit = "ReviewSubmit";
inline constexpr const char* kReviewNotNow = "ReviewNotNow";
// "ReviewStar1".."ReviewStar5".
std::string review_star_name(int stars);

// The simulated store: how long its operations take and what it was asked.
class ReviewService : public Service {
 public:
  explicit ReviewService(Game& game) : game_(&game) {}
  // Real seconds a request (or a launch) takes; 0 completes at the start of the next frame.
  double request_seconds = 0.0;
  double launch_seconds = 0.0;
  // When false every request fails with ErrorRequestingFlow (the store refuses).
  bool grants_flows = true;
  // The name on the rating card.
  std::string app_name = "this game";
  // Real seconds after which a shown card closes by itself as NOT NOW; none: stays up.
  std::optional<double> auto_close_seconds;

  // Requests and launches asked for; a launch with no flow, or a spent one, counts too.
  int requests() const { return requests_; }
  int launches() const { return launches_; }
  Game& game() const { return *game_; }
  // Whether the rating card is on screen, and the stars chosen on it (0: none yet).
  bool prompt_shown() const { return prompt_ != nullptr; }
  int chosen_stars() const;

 private:
  friend class ReviewManager;
  struct Prompt;
  void show_prompt(std::function<void()> finish);
  void close_prompt(bool submitted);
  void choose(int stars);

  Game* game_;
  int requests_ = 0;
  int launches_ = 0;
  std::uint64_t next_info_ = 1;
  std::vector<std::uint64_t> used_infos_;
  std::shared_ptr<Prompt> prompt_;
  std::uint64_t prompt_serial_ = 0;
};

class ReviewManager {
 public:
  explicit ReviewManager(Game& game);

  std::shared_ptr<const RequestFlowOperation> request_review_flow();
  // A null or already launched info completes with ErrorLaunchingFlow.
  std::shared_ptr<const LaunchFlowOperation> launch_review_flow(std::shared_ptr<const ReviewInfo> info);

 private:
  Game* game_;
};

}  // namespace eng
