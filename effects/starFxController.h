#pragma once
// Reveals a row of star objects one after another whenever its object becomes active (a
// result panel's stars): one every `delay` seconds of game time, so it follows the time
// scale. The down-arrow key restarts the reveal.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

class starFxController : public eng::Component {
 public:
  // The stars in reveal order; at least 3 entries and at least ea.
  std::vector<eng::Ref<eng::Object>> starFX;
  std::int32_t ea = 0;         // stars to reveal
  std::int32_t currentEa = 0;  // stars revealed so far, the index of the next one
  float delay = 0;             // seconds of game time between reveals, and before the first
  float currentDelay = 0;      // seconds of game time until the next reveal
  bool isEnd = false;          // the reveal is over
  std::int32_t idStar = 0;     // the star's identifier, for scene authors; nothing reads it

  // The most recently created instance.
  static eng::Ref<starFxController> myStarFxController;

  void on_create() override;
  void on_enable() override;
  void update() override;

  // Hides the first three stars (exactly those) and restarts the reveal.
  void Reset();

 private:
  void set_star(std::size_t index, bool shown);
};
