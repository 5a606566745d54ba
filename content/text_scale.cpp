#include "content/text_scale.h"

#include <algorithm>

#include "engine/platform/user_settings.h"
#include "engine/ui/widgets.h"

namespace content {

void apply_text_scale(eng::Scene& scene) {
  const auto* settings = scene.game().find_service<eng::UserSettings>();
  if (!settings) return;
  const float scale = std::clamp(settings->text_scale, 1.f, 2.f);
  if (scale == 1.f) return;
  for (eng::Text* t : scene.find_all<eng::Text>(true)) t->set_font_size(t->font_size() * scale);
}

}  // namespace content
