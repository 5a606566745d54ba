/*
 * Each call returns a shared operation at once and queues a callback through deliver_after that
 * fills it in later, so callers poll instead of waiting. A request yields an info with a fresh id,
 * and a launch uses that id up. The counters, the next id and the used ids live in the
 * ReviewService.
 */
#include "engine/platform/review.h"

#include <algorithm>

#include "engine/platform/deliver.h"
#include "engine/platform/services.h"

namespace eng {

const char* review_error_name(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError:
      return "NoError";
    case ReviewErrorCode::ErrorRequestingFlow:
      return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow:
      return "ErrorLaunchingFlow";
    case ReviewErrorCode::StoreNotFound:
      return "StoreNotFound";
  }
  return "NoError";
}

ReviewManager::ReviewManager(Game& game) : game_(&game) {}

std::shared_ptr<const RequestFlowOperation> ReviewManager::request_review_flow() {
  auto op = std::make_shared<RequestFlowOperation>();
  ReviewService* store = review_service(*game_);
  if (!store) {
    deliver_after(*game_, 0, [op] {
      op->error_ = ReviewErrorCode::StoreNotFound;
      op->done_ = true;
    });
    return op;
  }
  ++store->requests_;
  // The callback holds its own reference to op, so a caller may drop the operation early.
  // grants_flows is read on delivery, not at the request.
  deliver_after(*game_, store->request_seconds, [op, store] {
    if (store->grants_flows)
      op->info_ = std::make_shared<const ReviewInfo>(ReviewInfo{store->next_info_++});
    else
      op->error_ = ReviewErrorCode::ErrorRequestingFlow;
    op->done_ = true;
  });
  return op;
}

std::shared_ptr<const LaunchFlowOperation> ReviewManager::launch_review_flow(
    std::shared_ptr<const ReviewInfo> info) {
  auto op = std::make_shared<LaunchFlowOperation>();
  ReviewService* store = review_service(*game_);
  auto finish = [op](ReviewErrorCode code) {
    op->error_ = code;
    op->done_ = true;
  };
  if (!store) {
    deliver_after(*game_, 0, [finish] { finish(ReviewErrorCode::StoreNotFound); });
    return op;
  }
  auto& used = store->used_infos_;
  if (!info || std::find(used.begin(), used.end(), info->id) != used.end()) {
    deliver_after(*game_, 0, [finish] { finish(ReviewErrorCode::ErrorLaunchingFlow); });
    return op;
  }
  // The id is spent now, not on delivery: a second launch of the same info fails even while the
  // first is pending. Refused launches return above and are not counted.
  used.push_back(info->id);
  ++store->launches_;
  deliver_after(*game_, store->launch_seconds, [finish] { finish(ReviewErrorCode::NoError); });
  return op;
}

}  // namespace eng
