/*
 * Runs the simulated store's review flow, from a request to the closing of the rating card. The
 * manager hands back an operation at once and fills it in later from deliver_after callbacks, so
 * callers poll it. A granted request yields an info with a fresh id; launching spends that id and
 * has the service build the card. Its buttons or the timer lead to close_prompt, which passes on
 * the finish callback that marks the launch done. Manager and service share the counters, the
 * spent ids and the current prompt.
 */
#include "engine/simulated/review.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/simulated/deliver.h"
#include "engine/simulated/services.h"
#include "engine/ui/widgets.h"

namespace eng {

// A value outside the enum falls past the switch and reads as NoError.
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

std::string review_star_name(int stars) { return "ReviewStar" + std::to_string(stars); }

namespace {

constexpr Color kCard{0.97f, 0.97f, 0.95f, 1};
constexpr Color kInk{0.12f, 0.12f, 0.16f, 1};
constexpr Color kStarOff{0.78f, 0.78f, 0.8f, 1};
constexpr Color kStarOn{1.f, 0.74f, 0.1f, 1};
constexpr Color kSubmit{0.1f, 0.45f, 0.85f, 1};

RectTransform& place(Object& o, float x, float y, float w, float h) {
  auto& r = o.add<RectTransform>();
  r.anchor_min = r.anchor_max = {0, 0};
  r.pivot = {0, 0};
  r.anchored_position = {x, y};
  r.size = {w, h};
  return r;
}

Text& card_label(Object& parent, const char* name, float x, float y, float w, float h,
                 const std::string& text, float size, Color color) {
  Object& o = parent.scene().create(name, &parent);
  place(o, x, y, w, h);
  auto& t = o.add<Text>();
  t.set_text(text);
  t.set_font_size(size);
  t.set_color(color);
  return t;
}

// Relies on add_overlay_button giving the new object an Image, which is used here without a null
// check. The caption is dark on a kCard button and white on any other colour; a null caption
// leaves the button bare.
Button& card_button(Object& parent, const char* name, float x, float y, float w, float h, const char* caption,
                    Color color) {
  Button& b = add_overlay_button(parent, name, {x, y, w, h});
  b.object().get<Image>()->color = color;
  b.object().get<Image>()->sprite = "round";
  if (caption) card_label(b.object(), "Caption", 0, 0, w, h, caption, 26, color == kCard ? kInk : kWhite);
  return b;
}

}  // namespace

// State of one showing of the card. The Refs stay empty when there is no scene, so choose and
// close_prompt test each one before using it.
struct ReviewService::Prompt {
  Ref<Object> layer;
  Ref<Button> submit;
  std::vector<Ref<Image>> stars;
  int chosen = 0;
  std::function<void()> finish;
};

int ReviewService::chosen_stars() const { return prompt_ ? prompt_->chosen : 0; }

void ReviewService::show_prompt(std::function<void()> finish) {
  auto prompt = std::make_shared<Prompt>();
  prompt->finish = std::move(finish);
  prompt_ = prompt;
  // Each prompt gets its own serial, and its callbacks act only while that serial is current. Say
  // card 1 has a 5 second timer, is closed by hand after 2, and card 2 opens at 3: the old timer
  // still fires at 5, finds serial 2 instead of 1 and leaves card 2 alone.
  const std::uint64_t serial = ++prompt_serial_;
  if (game_->has_scene()) {
    // The card sits over the middle of the screen, as the store's own dialog would.
    Object& layer = make_overlay_layer(*game_, kReviewPromptLayer);
    // Needs make_overlay_layer to have created a child named after the layer plus "Backdrop"; the
    // result is not checked for null.
    layer.transform().find_child(std::string(kReviewPromptLayer) + "Backdrop")->get<Image>()->color = {
        0, 0, 0, 0.55f};
    prompt->layer.reset(&layer);
    Object& card = layer.scene().create("Card", &layer);
    // Held at the canvas' middle, however wide or tall the window is.
    auto& card_rect = place(card, -250, -160, 500, 320);
    // place put both anchors at the parent's corner, so they are moved to its middle here. The
    // offset of -250, -160 is half of 500 by 320, which centres the card on that point.
    card_rect.anchor_min = card_rect.anchor_max = {0.5f, 0.5f};
    auto& bg = card.add<Image>();
    bg.color = kCard;
    bg.sprite = "round";
    card_label(card, "AppName", 20, 250, 460, 50, app_name, 36, kInk);
    card_label(card, "Question", 20, 205, 460, 40, "Enjoying it? Rate it on the store.", 22,
               {0.35f, 0.35f, 0.4f, 1});
    // Stars are 60 wide and 80 apart: x runs 60, 140, 220, 300, 380, and the last ends at 440,
    // leaving the same margin of 60 on both sides of the 500 wide card.
    for (int i = 1; i <= 5; ++i) {
      const std::string name = review_star_name(i);
      Button& star =
          add_overlay_button(card, name.c_str(), {60.f + 80.f * static_cast<float>(i - 1), 115, 60, 60});
      Image& img = *star.object().get<Image>();
      img.sprite = "star";
      img.color = kStarOff;
      prompt->stars.emplace_back(img);
      star.on_click.add([this, serial, i] {
        if (prompt_ && prompt_serial_ == serial) choose(i);
      });
    }
    Button& not_now = card_button(card, kReviewNotNow, 40, 30, 190, 60, "NOT NOW", kCard);
    // Makes this the button that Escape and the pad's B press.
    not_now.back_control = true;
    not_now.on_click.add([this, serial] {
      if (prompt_ && prompt_serial_ == serial) close_prompt(false);
    });
    Button& submit = card_button(card, kReviewSubmit, 270, 30, 190, 60, "SUBMIT", kSubmit);
    submit.interactable = false;  // a rating first
    submit.on_click.add([this, serial] {
      if (prompt_ && prompt_serial_ == serial) close_prompt(true);
    });
    prompt->submit.reset(&submit);
  }
  if (auto_close_seconds)
    deliver_after(*game_, *auto_close_seconds, [this, serial] {
      if (prompt_ && prompt_serial_ == serial) close_prompt(false);
    });
}

// Needs a current prompt; the star callbacks check for one first. With 3 stars, indexes 0 to 2
// light up and 3 and 4 go dark, so a lower second choice also corrects the row.
void ReviewService::choose(int stars) {
  prompt_->chosen = stars;
  for (std::size_t i = 0; i < prompt_->stars.size(); ++i)
    if (Image* img = prompt_->stars[i].get()) img->color = static_cast<int>(i) < stars ? kStarOn : kStarOff;
  if (Button* submit = prompt_->submit.get()) submit->interactable = true;
}

void ReviewService::close_prompt(bool submitted) {
  // Taking the prompt out first empties prompt_, so prompt_shown() is already false and a further
  // click or the timer finds nothing to close. The local pointer keeps the prompt alive until its
  // finish callback has been handed on.
  std::shared_ptr<Prompt> closing = std::move(prompt_);
  if (Object* layer = closing->layer.get()) {
    layer->set_active(false);
    layer->destroy();
  }
  game_->log().line(submitted
                        ? "Store review closed: rated " + std::to_string(closing->chosen) + " of 5 stars"
                        : std::string("Store review closed: not now"));
  // The launch reports done at the start of the next frame, as the store's would.
  deliver_after(*game_, 0, std::move(closing->finish));
}

ReviewManager::ReviewManager(Game& game) : game_(&game) {}

std::shared_ptr<const RequestFlowOperation> ReviewManager::request_review_flow() {
  auto op = std::make_shared<RequestFlowOperation>();
  ReviewService* store = review_service(*game_);
  game_->log().line("Store review requested");
  Game* game = game_;
  // Captures the game pointer rather than this, so a pending answer does not depend on the manager
  // still existing. Holding op by shared_ptr likewise lets the caller drop its copy early.
  auto refuse = [op, game](ReviewErrorCode code) {
    game->log().line(std::string("Store review not shown: ") + review_error_name(code));
    op->error_ = code;
    op->done_ = true;
  };
  if (!store) {
    deliver_after(*game_, 0, [refuse] { refuse(ReviewErrorCode::StoreNotFound); });
    return op;
  }
  ++store->requests_;
  deliver_after(*game_, store->request_seconds, [op, store, refuse] {
    // Read when the answer is due, so a change made after the request still counts. A refusal uses
    // up no info id.
    if (!store->grants_flows) return refuse(ReviewErrorCode::ErrorRequestingFlow);
    op->info_ = std::make_shared<const ReviewInfo>(ReviewInfo{store->next_info_++});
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
  // Every launch asked for counts, the ones that cannot show included: a client that
  // launches without a prepared flow is seen doing so.
  ++store->launches_;
  auto& used = store->used_infos_;
  // The null test must come first, since the search reads info->id.
  if (!info || std::find(used.begin(), used.end(), info->id) != used.end()) {
    game_->log().line(std::string("Store review not shown: ") +
                      review_error_name(ReviewErrorCode::ErrorLaunchingFlow));
    deliver_after(*game_, 0, [finish] { finish(ReviewErrorCode::ErrorLaunchingFlow); });
    return op;
  }
  // Spent before the card check below, so an info whose launch ends unseen cannot be launched
  // again.
  used.push_back(info->id);
  // The store shows one card at a time; a flow launched while one is up ends unseen, as
  // the store's quota would end it.
  if (store->prompt_shown()) {
    game_->log().line("Store review not shown: a rating card is already up");
    deliver_after(*game_, 0, [finish] { finish(ReviewErrorCode::NoError); });
    return op;
  }
  // Checked again on delivery because two launches can both pass the test above. With
  // launch_seconds at 2 and launches at 0 and 1, no card is up at either call; the first shows its
  // card at 2, and the second finds it at 3 and ends with NoError.
  deliver_after(*game_, store->launch_seconds, [store, finish] {
    if (store->prompt_shown())
      finish(ReviewErrorCode::NoError);
    else
      store->show_prompt([finish] { finish(ReviewErrorCode::NoError); });
  });
  return op;
}

}  // namespace eng
