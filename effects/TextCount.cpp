#include "effects/TextCount.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/ui/widgets.h"

namespace {

// A decimal integer with optional sign and surrounding blanks, within 32 bits.
std::optional<std::int32_t> parse_int(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

void TextCount::on_create() {
  auto* label = object().get<eng::Text>();
  const std::optional<std::int32_t> value = label ? parse_int(label->text()) : std::nullopt;
  if (!value) {
    // Not a number (an authoring slip): the label keeps whatever it says and the
    // component leaves, as it would after counting.
    invalid = true;
    destroy();
    return;
  }
  Limit = *value;
  counter = Limit >= 51 ? Limit - 50 : Limit + 50;
  if (auto* sound = object().get<eng::AudioSource>()) {
    sound->loop = true;
    sound->play();
  }
}

void TextCount::late_update() {
  if (invalid) return;
  if (!count || counter > Limit) {
    Finish();
    return;
  }
  // One step per 60 Hz reference frame of real time: a frame at 30 fps takes two steps and
  // shows the second, one at 144 fps often none.
  auto* label = object().get<eng::Text>();
  int due = steps.advance(game().clock().real_delta_ns());
  // The first value shows on the first frame, so the authored final value never flashes
  // up before the count.
  if (!begun) due = std::max(due, 1);
  begun = true;
  for (; due > 0; --due) {
    if (reachedLimit) {
      Finish();
      return;
    }
    if (label) label->set_text(std::to_string(counter));
    if (counter < Limit)
      ++counter;
    else
      reachedLimit = true;
  }
}

void TextCount::Finish() {
  if (auto* label = object().get<eng::Text>()) label->set_text(std::to_string(Limit));
  if (auto* sound = object().get<eng::AudioSource>()) {
    sound->set_enabled(true);
    sound->stop();
    sound->loop = false;
    sound->set_enabled(false);
  }
  invalid = true;  // nothing more to do in the frames before the removal lands
  destroy();
}
