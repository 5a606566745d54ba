/*
 * Deactivates the whole object, not just this component, when EnableFalse is called.
 */
#include "effects/FadeDisable.h"

void FadeDisable::EnableFalse() { object().set_active(false); }
