/*
 * Each activation queues a delayed EnableFalse call, which deactivates the whole object.
 */
#include "effects/EnableFalseAfterDelay.h"

void EnableFalseAfterDelay::on_enable() {
  invoke("EnableFalse", delay, [this] { EnableFalse(); });
}

void EnableFalseAfterDelay::EnableFalse() { object().set_active(false); }
