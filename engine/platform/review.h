#pragma once
// The store's in-app review service. A client asks for a review flow and then launches it;
// both operations complete on a later frame and are polled frame by frame. The store decides
// whether its dialog is shown; the game never learns whether the player rated it. With
// --no-store the service is absent and every request ends with StoreNotFound.
#include <cstdint>
#include <memory>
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

// The simulated store: how long its operations take and what it was asked.
class ReviewService : public Service {
 public:
  explicit ReviewService(Game& game) : game_(&game) {}
  // Real seconds a request (or a launch) takes; 0 completes at the start of the next frame.
  double request_seconds = 0.0;
  double launch_seconds = 0.0;
  // When false every request fails with ErrorRequestingFlow (the store refuses).
  bool grants_flows = true;

  int requests() const { return requests_; }
  int launches() const { return launches_; }
  Game& game() const { return *game_; }

 private:
  friend class ReviewManager;
  Game* game_;
  int requests_ = 0;
  int launches_ = 0;
  std::uint64_t next_info_ = 1;
  std::vector<std::uint64_t> used_infos_;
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
