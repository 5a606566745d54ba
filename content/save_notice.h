#pragma once
// A short line on screen the first time saving fails and again when it works, so the
// player who bought a car or closed the options on a full or read-only disk is told, not
// only the log. It follows the log's lines of the progress store and the options panel
// (the lines quoted in save_notice.cpp), so neither needs to know it exists.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/ui/gui.h"

namespace content {

class SaveNotice : public eng::Component {
 public:
  // The start found the progress unsaveable (read-only folder, no room): said at once.
  bool progressNotSavedAtStart = false;
  // The log the progress store writes to, when it is not the game's (the store is opened
  // before the game); must outlive this component.
  eng::Log* storeLog = nullptr;

  void on_create() override;
  void on_destroy() override;
  void update() override;
  void on_gui(eng::Gui& gui) override;

  // What is on screen now; empty when nothing is.
  const std::string& shown() const { return text_; }
  // The notice for a log line, if it is one that changes what saving does ("" if not).
  std::string notice_for(std::string_view line);

  static constexpr float kShownSeconds = 5;

 private:
  void show(std::string text);
  int sink_ = 0, storeSink_ = 0;
  // The log's lines about saving since the last frame; shared with the sink, which may
  // outlive this component.
  std::shared_ptr<std::vector<std::string>> lines_ = std::make_shared<std::vector<std::string>>();
  bool progressFailing_ = false;
  bool settingsFailing_ = false;
  std::string text_;
  float shownUntil_ = 0;  // real seconds
  float now_ = 0;
};

}  // namespace content
