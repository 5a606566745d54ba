#include "engine/platform/services.h"

namespace eng {

void install_platform_services(Game& /*game*/, const LaunchOptions& /*options*/) {}

}  // namespace eng
