#include "effects/RotateMe.h"

void RotateMe::update() { transform().rotate({xSpeed, ySpeed, zSpeed}); }
