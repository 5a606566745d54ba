/*
 * Turns log lines about saving into a short message on screen. A sink on the game's log, and on
 * the store's log when that is a different one, copies matching lines into a list. update passes
 * them through notice_for, whose two flags remember what is failing, and on_gui draws the
 * resulting text until its time runs out.
 */
#include "content/save_notice.h"

#include "engine/core/game.h"
#include "engine/core/log.h"

namespace content {
namespace {

// The lines that tell of saving (engine/store/sqlite_store.cpp, content/options_panel.cpp).
constexpr std::string_view kProgressFails = "progress could not be saved";
constexpr std::string_view kProgressAgainStart = "progress is being saved to ";
constexpr std::string_view kProgressAgainEnd = " again";
constexpr std::string_view kSettingsFail = "Settings not saved: ";
constexpr std::string_view kSettingsSaved = "Settings saved to ";

constexpr eng::Color kNoticeColor{1.f, 0.85f, 0.35f, 1.f};

}  // namespace

std::string SaveNotice::notice_for(std::string_view line) {
  // The flags let just a change of state speak: two failures and then a success give one failure
  // notice and one recovery notice. A success with no failure before it gives nothing.
  if (line.starts_with(kProgressFails) && !progressFailing_) {
    progressFailing_ = true;
    return "PROGRESS CANNOT BE SAVED: THE DISK IS FULL OR READ-ONLY";
  }
  // Both ends must match, so a line that names where progress is saved without the closing "
  // again" is not taken for a recovery.
  if (line.starts_with(kProgressAgainStart) && line.ends_with(kProgressAgainEnd) && progressFailing_) {
    progressFailing_ = false;
    return "PROGRESS IS SAVED AGAIN";
  }
  if (line.starts_with(kSettingsFail) && !settingsFailing_) {
    settingsFailing_ = true;
    return "SETTINGS COULD NOT BE SAVED";
  }
  if (line.starts_with(kSettingsSaved) && settingsFailing_) {
    settingsFailing_ = false;
    return "SETTINGS ARE SAVED AGAIN";
  }
  return {};
}

void SaveNotice::on_create() {
  if (progressNotSavedAtStart) {
    // Set as if a failure had been logged, so later failure lines stay quiet and a recovery line
    // is still announced.
    progressFailing_ = true;
    show("PROGRESS WILL NOT BE SAVED THIS RUN");
  }
  const auto sink = [lines = lines_](std::string_view line) {
    if (line.starts_with(kProgressFails) || line.starts_with(kProgressAgainStart) ||
        line.starts_with(kSettingsFail) || line.starts_with(kSettingsSaved))
      lines->emplace_back(line);
  };
  sink_ = game().log().add_sink(sink);
  // A second sink on the same log would collect each line twice.
  if (storeLog && storeLog != &game().log()) storeSink_ = storeLog->add_sink(sink);
}

void SaveNotice::on_destroy() {
  game().log().remove_sink(sink_);
  if (storeSink_) storeLog->remove_sink(storeSink_);
}

void SaveNotice::show(std::string text) {
  text_ = std::move(text);
  shownUntil_ = now_ + kShownSeconds;
}

void SaveNotice::update() {
  now_ = static_cast<float>(game().clock().real_time());
  // If several lines give a notice in one frame, the last one is shown.
  for (const std::string& line : *lines_)
    if (std::string text = notice_for(line); !text.empty()) show(std::move(text));
  lines_->clear();
  if (!text_.empty() && now_ >= shownUntil_) text_.clear();
}

void SaveNotice::on_gui(eng::Gui& gui) {
  if (text_.empty()) return;
  const int h = gui.screen_height();
  // Three percent of the height in whole pixels: 720 gives 21, in a box 42 high.
  const int size = h * 3 / 100;
  gui.label(0, static_cast<float>(h) * 0.12f, static_cast<float>(gui.screen_width()),
            static_cast<float>(size * 2), text_, size, kNoticeColor, eng::TextAlign::Center);
}

}  // namespace content
