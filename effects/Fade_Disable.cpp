/*
 * Takes the whole object out of the scene's active set when EnabeFalse is called.
 */
#include "effects/Fade_Disable.h"

void Fade_Disable::EnabeFalse() { object().set_active(false); }
