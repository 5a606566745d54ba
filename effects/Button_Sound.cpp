/*
 * Turns a press into a sound through two null-checked lookups, object then source; release does
 * nothing.
 */
#include "effects/Button_Sound.h"

#include "engine/audio/audio.h"
#include "engine/core/scene.h"

void Button_Sound::on_pointer_down(const eng::PointerEvent& /*event*/) {
  if (eng::Object* o = scene().find("Button_Sound"))
    if (auto* sound = o->get<eng::AudioSource>()) sound->play();
}

void Button_Sound::on_pointer_up(const eng::PointerEvent& /*event*/) {}
