/*
 * EndAnim deactivates the object; nothing here switches it back on.
 */
#include "effects/GetCoinsAnimEnd.h"

void GetCoinsAnimEnd::EndAnim() { object().set_active(false); }
