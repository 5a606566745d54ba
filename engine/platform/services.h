#pragma once
// Installs the platform services (application, reachability, the simulated ad networks and
// review service) on a game, configured from its launch options.
#include "engine/core/game.h"
#include "engine/platform/launch_options.h"

namespace eng {

void install_platform_services(Game& game, const LaunchOptions& options);

}  // namespace eng
