#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/game.h"
#include "engine/core/hash.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"

namespace eng {

UiSystem::UiSystem(Scene& scene) : scene_(scene), token_(std::make_shared<char>(0)) {}

void UiSystem::add(Text& text) {
  text.ui_token_ = token_;
  if (std::find(texts_.begin(), texts_.end(), &text) == texts_.end()) texts_.emplace_back(text);
}

void UiSystem::add(Canvas& canvas) {
  canvas.ui_token_ = token_;
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end())
    canvases_.emplace_back(canvas);
}

std::vector<Canvas*> UiSystem::root_canvases() {
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.get();
    if (!c->is_active_and_enabled()) continue;
    bool nested = false;
    for (const Object* p = c->object().transform().parent(); p && !nested; p = p->transform().parent())
      nested = p->get<Canvas>() != nullptr;
    if (!nested) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    return a->sort_order != b->sort_order ? a->sort_order < b->sort_order : a->serial() < b->serial();
  });
  return out;
}

// Over the addresses of the enabled components: switching an effect on or off, or adding
// or removing one, changes the key and so triggers a rebuild.
std::uint64_t UiSystem::effects_key(const Text& text) {
  Hash64 h;
  for (const auto& c : text.object().components()) {
    if (c.get() == &text || !c->is_active_and_enabled()) continue;
    h.add(c.get());
  }
  return h.value();
}

namespace {

struct LocalRect {
  Vec2 size{0, 0};
  Vec2 pivot{0.5f, 0.5f};
};

// Without a RectTransform the label is a point at its origin, text centred on it.
LocalRect local_rect(const Text& text) {
  LocalRect r;
  if (auto* rt = text.object().get<RectTransform>()) {
    const RectTransform::Rect cr = rt->canvas_rect();
    r.size = {cr.w, cr.h};
    r.pivot = rt->pivot;
  }
  return r;
}

}  // namespace

bool UiSystem::needs_rebuild(Text& text) const {
  if (text.dirty_) return true;
  const LocalRect r = local_rect(text);
  return r.size != text.built_size_ || r.pivot != text.built_pivot_ ||
         effects_key(text) != text.built_effects_;
}

void UiSystem::rebuild(Text& text) {
  const LocalRect r = local_rect(text);
  text.built_size_ = r.size;
  text.built_pivot_ = r.pivot;
  text.built_effects_ = effects_key(text);
  text.dirty_ = false;
  ++text.rebuilds_;
  text.mesh_ = {};
  const FontAtlas* font = text.font_;
  if (!font) {
    try {
      font = &FontAtlas::get_default();
    } catch (const FontError& e) {
      if (!font_error_logged_) scene_.game().log().line(e.what());
      font_error_logged_ = true;
      return;
    }
  }
  TextLayoutDef def{.font_size = text.font_size_,
                    .align = text.align_,
                    .color = text.color_,
                    .x = -r.pivot.x * r.size.x,
                    .y = -r.pivot.y * r.size.y,
                    .w = r.size.x,
                    .h = r.size.y,
                    .wrap = text.wrap_};
  // A text too long for its rectangle is drawn smaller (after wrapping, when it wraps)
  // rather than spilling over its panel's edges.
  def.font_size = fit_font_size(*font, text.text_, def, std::min(def.font_size, Text::kMinFitSize));
  text.shown_font_size_ = def.font_size;
  text.mesh_ = build_text_mesh(*font, text.text_, def);
  // By index: an effect may add a component to the object while it runs.
  Object& o = text.object();
  for (std::size_t i = 0; i < o.components().size(); ++i) {
    Component* c = o.components()[i].get();
    if (c != &text && c->is_active_and_enabled()) c->on_mesh_rebuild(text.mesh_);
  }
}

void UiSystem::pre_render() {
  std::erase_if(texts_, [](const Ref<Text>& t) { return !t; });
  if (const UiMeshes* meshes = scene_.game().find_service<UiMeshes>(); meshes && !meshes->build) return;
  // Effects may touch other labels; a plain index loop tolerates additions.
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    Text* t = texts_[i].get();
    if (t && t->is_active_and_enabled() && needs_rebuild(*t)) rebuild(*t);
  }
}

}  // namespace eng
