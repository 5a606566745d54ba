#include "effects/TW_Regular.h"

#include <algorithm>

#include "effects/MenuInstructionText.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/ui/utf8.h"
#include "engine/ui/widgets.h"

const std::array<std::string, 5> TW_Regular::PointerSymbols = {"None", "<", "_", "|", ">"};

namespace {

constexpr double kPlainStepWait = 0.001;    // seconds of game time, text without line breaks
constexpr double kNewLineStepWait = 0.005;  // seconds of game time, text with line breaks
constexpr double kHideDelay = 3;            // seconds of game time from the end to EnableFalse

std::int32_t length_of(const std::u32string& s) { return static_cast<std::int32_t>(s.size()); }

constexpr int kTicksPerStep = 2;  // 60 Hz ticks of game time per typing step

}  // namespace

void TW_Regular::on_enable() {
  // An instruction text on the same object must reach the label before it is taken as the
  // text to type, whichever of the two components was added first.
  if (auto* label = object().get<eng::Text>()) {
    for (auto* instruction : object().get_all<MenuInstructionText>())
      if (instruction->enabled()) label->set_text(instruction->Str);
    ORIGINAL_TEXT = label->text();
  }
  if (LaunchOnStart) {
    start = true;
    readyPace();
    time = 0;
    сharIndex = 0;
  }
  Typing = object().get<eng::AudioSource>();
}

void TW_Regular::update() {
  // A step takes two frames of a 60 fps phone (its wait, then the next frame's check): here
  // it takes two 60 Hz ticks of game time. Faster frames wait for the ticks; slower ones
  // let a step cover the steps of the ticks that passed, so the pace is the same.
  paceTicks += pace.advance(game().clock().game_delta_ns());
  if (!start || paceTicks < kTicksPerStep) return;
  stepsDue = paceTicks / kTicksPerStep;
  paceTicks %= kTicksPerStep;
  NewLineCheck(ORIGINAL_TEXT);
}

void TW_Regular::StartTypewriter() {
  start = true;
  readyPace();
  time = 0;
  сharIndex = 0;
}

void TW_Regular::SkipTypewriter() {
  сharIndex = static_cast<std::int32_t>(eng::utf8_length(ORIGINAL_TEXT)) - 1;
}

void TW_Regular::EnableFalse() {
  if (eng::Object* parent = object().transform().parent()) parent->set_active(false);
}

void TW_Regular::NewLineCheck(const std::string& S) {
  const std::string cursor = GetPointerSymbol();
  if (S.find('\n') != std::string::npos)
    start_sequence("MakeTypewriterTextWithNewLine", MakeTypewriterTextWithNewLine(S, cursor, MakeList(S)));
  else
    start_sequence("MakeTypewriterText", MakeTypewriterText(S, cursor));
}

std::vector<std::int32_t> TW_Regular::MakeList(const std::string& S) {
  n_l_list.clear();
  const std::u32string text = eng::utf8_decode(S);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == U'\n') n_l_list.push_back(static_cast<std::int32_t>(i));
  return n_l_list;
}

std::string TW_Regular::GetPointerSymbol() const {
  // 0 is "no cursor"; an index outside the table is treated the same rather than failing
  // on every frame.
  if (pointer <= 0 || pointer >= static_cast<std::int32_t>(PointerSymbols.size())) return {};
  return PointerSymbols[static_cast<std::size_t>(pointer)];
}

std::string TW_Regular::DisplayText(const std::u32string& original, const std::u32string& cursor) const {
  const std::int32_t L = length_of(original);
  // An empty text has no room for a cursor (L - P spaces would be negative): it shows the
  // cursor alone, so the label still blinks its prompt.
  if (L == 0) return eng::utf8_encode(cursor);
  if (сharIndex >= L) return eng::utf8_encode(original);
  const std::int32_t typed = std::max(сharIndex, 0);  // SkipTypewriter on one character gives -1
  const std::int32_t spaces = std::max(L - length_of(cursor), 0);
  std::u32string out = original.substr(0, static_cast<std::size_t>(typed));
  out += cursor;
  out.append(static_cast<std::size_t>(std::max(spaces - typed, 0)), U' ');
  return eng::utf8_encode(out);
}

std::string TW_Regular::InsertNewLine(const std::string& TEXT, const std::vector<std::int32_t>& List) {
  std::u32string text = eng::utf8_decode(TEXT);
  for (std::int32_t p : List)
    if (p > сharIndex - 1) text.insert(std::min(static_cast<std::size_t>(p), text.size()), 1, U'\n');
  return eng::utf8_encode(text);
}

void TW_Regular::readyPace() {
  // The first step of a typing starts on the next frame, as on the phone.
  pace.reset();
  paceTicks = kTicksPerStep;
}

void TW_Regular::CatchUp(std::int32_t length) {
  // The steps a slow frame covered beyond the one just shown: counted, not shown, and never
  // past the whole text, which a step of its own always shows.
  for (int extra = stepsDue - 1; extra > 0 && сharIndex < length; --extra) {
    time += 1;
    CharIndexPlus();
  }
  stepsDue = 1;
}

void TW_Regular::CharIndexPlus() {
  if (time == static_cast<float>(timeOut)) {
    time = 0;
    ++сharIndex;
  }
}

void TW_Regular::ShowOnLabel(const std::string& text) {
  if (auto* label = object().get<eng::Text>()) label->set_text(text);
}

// The typing is over once the count passes the whole text. (It can only overshoot when a
// script shortened ORIGINAL_TEXT mid-typing; ending then beats typing forever.)
eng::Sequence TW_Regular::MakeTypewriterText(std::string ORIGINAL, std::string POINTER) {
  start = false;
  const std::u32string original = eng::utf8_decode(ORIGINAL);
  if (сharIndex >= length_of(original) + 1) {
    if (!MainMenu) invoke("EnableFalse", kHideDelay, [this] { EnableFalse(); });
    co_return;
  }
  ShowOnLabel(DisplayText(original, eng::utf8_decode(POINTER)));
  time += 1;
  if (Typing) Typing->play();
  co_await eng::wait_game(kPlainStepWait);
  CharIndexPlus();
  CatchUp(length_of(original));
  start = true;
}

eng::Sequence TW_Regular::MakeTypewriterTextWithNewLine(std::string ORIGINAL, std::string POINTER,
                                                        std::vector<std::int32_t> List) {
  start = false;
  const std::u32string original = eng::utf8_decode(ORIGINAL);
  if (сharIndex >= length_of(original) + 1) co_return;
  ShowOnLabel(InsertNewLine(DisplayText(original, eng::utf8_decode(POINTER)), List));
  time += 1;
  co_await eng::wait_game(kNewLineStepWait);
  CharIndexPlus();
  CatchUp(length_of(original));
  start = true;
}
