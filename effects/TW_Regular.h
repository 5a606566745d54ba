#pragma once
// Typewriter text: the label on this object types itself out one character after another,
// with an optional cursor after the typed part. The untyped rest is held open with spaces
// (and, for texts with line breaks, the breaks), so the label keeps the length and line
// structure of the full text while it types.
//
// A text without line breaks types with a sound per step (the AudioSource on this object)
// and, unless MainMenu, hides the label's parent object 3 seconds of game time after the
// end. A text with line breaks types silently at a slower step and leaves everything shown.
//
// Lengths and indices count code points, not bytes, so accented letters type as one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/sequence.h"

class TW_Regular : public eng::Component {
 public:
  // When false, the label's parent object is hidden 3 s after a text without line breaks
  // has been typed.
  bool MainMenu = false;
  // Typing starts by itself whenever the object becomes active.
  bool LaunchOnStart = true;
  // Typing steps per character; 0 or less never advances.
  std::int32_t timeOut = 1;
  // Index into PointerSymbols for the cursor; 0 is no cursor. (Not offered in the editor.)
  std::int32_t pointer = 0;
  // The full text to type, taken from the label each time the object becomes active.
  std::string ORIGINAL_TEXT;

  // Cursor symbols by pointer index; entry 0 is a name, never shown.
  static const std::array<std::string, 5> PointerSymbols;

  void on_enable() override;
  void update() override;

  // Types ORIGINAL_TEXT again from its first character.
  void StartTypewriter();
  // Jumps to the last character; the next steps show all but the last character (unless a
  // waiting step advances past it), then the whole text, and the typing ends.
  void SkipTypewriter();
  // Deactivates the label's parent object.
  void EnableFalse();

 private:
  void NewLineCheck(const std::string& S);
  eng::Sequence MakeTypewriterText(std::string ORIGINAL, std::string POINTER);
  eng::Sequence MakeTypewriterTextWithNewLine(std::string ORIGINAL, std::string POINTER,
                                              std::vector<std::int32_t> List);
  std::vector<std::int32_t> MakeList(const std::string& S);
  // Elsewhere these parameters go by _TEXT and _List; identifiers that start with an
  // underscore and a capital letter are reserved in C++, so here they drop the underscore.
  std::string InsertNewLine(const std::string& TEXT, const std::vector<std::int32_t>& List);
  std::string GetPointerSymbol() const;
  void CharIndexPlus();
  // Typing pace: a new typing starts its first step on the next frame.
  void readyPace();
  // Counts the further steps a slow frame's step stood for.
  void CatchUp(std::int32_t length);
  // The step's display text before line breaks are inserted.
  std::string DisplayText(const std::u32string& original, const std::u32string& cursor) const;
  void ShowOnLabel(const std::string& text);

  float time = 0;                      // typing steps since the character count last advanced
  std::int32_t сharIndex = 0;          // characters on show; the first letter is Cyrillic es (U+0441)
  bool start = false;                  // the next typing step is due
  std::vector<std::int32_t> n_l_list;  // line-break positions of the text being typed
  eng::Ref<eng::AudioSource> Typing;   // the typing sound on this object
  eng::TickCounter pace;               // 60 Hz ticks of game time
  int paceTicks = 0;                   // ticks not yet spent on steps
  int stepsDue = 1;                    // reference steps the running step stands for
};
