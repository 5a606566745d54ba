#pragma once
// Asks the store's in-app review service for its rating dialog. It sits on the gameplay
// scene's review panel (UiAppReviewObject); the first activation starts one review request,
// AppReviewCall starts another. The store decides whether its dialog shows; its answer is
// not examined.
#include <memory>

#include "engine/core/component.h"
#include "engine/simulated/review.h"

class appreview : public eng::Component {
 public:
  std::unique_ptr<eng::ReviewManager> _reviewManager;
  // Set while a launch is pending; shared by overlapping review sequences.
  std::shared_ptr<const eng::ReviewInfo> _playReviewInfo;

  void on_create() override;
  void AppReviewCall();

 private:
  eng::Sequence review();
};
