/*
 * Activation and AppReviewCall start the same sequence, which requests review information and then
 * launches the dialog with it, polling each step once a frame.
 */
#include "ads/appreview.h"

void appreview::on_create() {
  _reviewManager = std::make_unique<eng::ReviewManager>(game());
  start_sequence("review", review());
}

void appreview::AppReviewCall() { start_sequence("review", review()); }

eng::Sequence appreview::review() {
  // Game time: no request while the game is stopped.
  co_await eng::wait_game(1);
  auto requestFlow = _reviewManager->request_review_flow();
  while (!requestFlow->is_done()) co_await eng::next_frame();
  // Without review information there is nothing to launch, so the sequence ends quietly.
  if (requestFlow->error() != eng::ReviewErrorCode::NoError) co_return;

  _playReviewInfo = requestFlow->result();
  auto launchFlow = _reviewManager->launch_review_flow(_playReviewInfo);
  while (!launchFlow->is_done()) co_await eng::next_frame();
  _playReviewInfo = nullptr;
}
