/*
 * Flattens the scene's canvases, the simulated ads and the immediate boxes and labels into one
 * UiBatch. build_ui drives it: a Walker descends each canvas, carrying a transform and an opacity
 * from parent to child, and the ads and immediate items follow in window pixels. Everything
 * appends to the same three arrays, and the last draw keeps growing while the texture stays the
 * same, so the order of calls is the order of painting. covers_window later reads a finished batch
 * and relies on the index pattern that add_quad writes.
 */
#include "engine/render/ui_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/render/anim_look.h"
#include "engine/render/pixels.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/simulated/primary_ads.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_system.h"

namespace eng {
namespace {

// 2D affine map of reference space: p' = [a c; b d] p + t.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The inner map is applied first, then this one, which is how a child's own placement ends up
  // inside its parent's.
  Affine then(const Affine& inner) const {  // this * inner
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
  }
};

// Scale and rotation about pivot.
Affine about(Vec2 pivot, Vec2 scale, float rot_deg) {
  const float r = glm::radians(rot_deg), cs = dm::cos(r), sn = dm::sin(r);
  Affine m{cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, 0, 0};
  // The map is first built without a translation, then shifted by however far the pivot moved, so
  // the pivot stays put. With pivot (10, 0), scale 2 and no rotation the pivot lands on 20, tx
  // becomes -10, and the point (12, 0) goes to 14.
  const Vec2 moved = m.apply(pivot);
  m.tx = pivot.x - moved.x;
  m.ty = pivot.y - moved.y;
  return m;
}

Color with_alpha(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

constexpr Color kFocusColor{1.f, 0.82f, 0.1f, 1};
constexpr Color kDefaultButton{0.18f, 0.42f, 0.86f, 1};
constexpr Color kSliderTrack{0.08f, 0.09f, 0.12f, 0.8f};
constexpr Color kSliderFill{0.25f, 0.72f, 1.f, 1};

// Shine sweeps across in 0.9 s every 2.4 s; outside the sweep there is no band.
float shine_center(float t) {
  // The centre runs from -0.4 to 1.4 in widget widths, so the band starts and ends beyond the
  // edges. At t = 2.85 the phase is 0.45 and the centre is 0.5, the middle.
  const float phase = std::fmod(t, 2.4f);
  return phase < 0.9f ? -0.4f + 1.8f * phase / 0.9f : -10.f;
}

// Holds references to the state and the batch, so both must outlive it. The canvas mapping is
// worked out once, on construction.
class Walker {
 public:
  Walker(const UiViewport& view, const UiState& state, const FontAtlas* font, float time, UiBatch& out)
      : view_(view.canvas()), state_(state), font_(font), time_(time), out_(out) {}

  void walk(const Object& o, const Affine& parent, float parent_alpha);
  // Window corners (tl, tr, br, bl) of the focused button, once walked.
  bool focus_found = false;
  Vec2 focus_corners[4];

 private:
  // Window corners of a reference rectangle part under m: tl, tr, br, bl.
  void corners(const Affine& m, float x, float y, float w, float h, Vec2 out[4]) const {
    // Reference space has y up, so y + h is the top edge. The order must match the one add_quad
    // expects, or the picture comes out flipped.
    out[0] = view_.to_window(m.apply({x, y + h}));
    out[1] = view_.to_window(m.apply({x + w, y + h}));
    out[2] = view_.to_window(m.apply({x + w, y}));
    out[3] = view_.to_window(m.apply({x, y}));
  }
  void rect(const Affine& m, const std::string& tex, float x, float y, float w, float h, Vec2 uv0, Vec2 uv1,
            Color c) {
    Vec2 q[4];
    corners(m, x, y, w, h, q);
    add_quad(out_, tex, q, uv0, uv1, c);
  }
  void sprite(const Affine& m, const std::string& tex, const RectTransform::Rect& r, Color c, float fill);
  void image(const Object& o, const Affine& m, const RectTransform::Rect& r, float alpha);
  void slider(const Slider& s, const Affine& m, const RectTransform::Rect& r, float alpha);
  void text(const Text& t, const Affine& m, const RectTransform& rt, const RectTransform::Rect& r,
            float alpha);
  void shine(const Object& o, const Affine& m, const RectTransform::Rect& r, float alpha);

  const CanvasSpace view_;
  const UiState& state_;
  const FontAtlas* font_;
  float time_;
  UiBatch& out_;
};

// Draws the picture whole, cropped from the right by fill, or in nine slices. Slicing applies only
// to a full sprite with a border; a partly filled one is drawn as a single quad whose u range is
// cut along with its width. Half of a 200 wide bar is 100 wide and shows u from 0 to 0.5, so the
// picture is not squeezed.
void Walker::sprite(const Affine& m, const std::string& tex, const RectTransform::Rect& r, Color c,
                    float fill) {
  fill = std::clamp(fill, 0.f, 1.f);
  if (fill <= 0) return;
  const int border = sprite_border(tex);
  if (border == 0 || fill < 1) {
    // Filled bars grow from the left, the way a progress bar reads.
    rect(m, tex, r.x, r.y, r.w * fill, r.h, {0, 0}, {fill, 1}, c);
    return;
  }
  // Nine-slice: corners keep their shape however the panel is stretched. The border is a
  // quarter of the sprite, shown at 16 reference pixels (less on a small widget).
  const float b = std::min({16.f, r.w / 2, r.h / 2});
  // On a 100 x 20 widget b is min(16, 50, 10) = 10, so the two borders use up the whole height and
  // the middle row has none left; the test in the loop skips it.
  const float xs[4] = {r.x, r.x + b, r.x + r.w - b, r.x + r.w};
  // Runs downwards because v = 0 is the top of the picture, which lets xs and ys share one uvs
  // table.
  const float ys[4] = {r.y + r.h, r.y + r.h - b, r.y + b, r.y};  // top to bottom
  const float uvs[4] = {0, 0.25f, 0.75f, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const float w = xs[i + 1] - xs[i], h = ys[j] - ys[j + 1];
      if (w <= 0 || h <= 0) continue;
      rect(m, tex, xs[i], ys[j + 1], w, h, {uvs[i], uvs[j]}, {uvs[i + 1], uvs[j + 1]}, c);
    }
}

void Walker::image(const Object& o, const Affine& m, const RectTransform::Rect& r, float alpha) {
  const auto* img = o.get<Image>();
  const auto* button = o.get<Button>();
  // The null test comes first because state_.pressed is null when nothing is held, and would
  // otherwise equal a missing button.
  const bool pressed = button && state_.pressed == button;
  const bool interactable = !button || (button->interactable && button->is_active_and_enabled());
  if (img && img->is_active_and_enabled()) {
    sprite(m, img->sprite, r, with_alpha(button_tint(img->color, interactable, pressed), alpha),
           img->fill_amount);
  } else if (button && button->is_active_and_enabled() && !o.get<Slider>()) {
    // A button with no picture of its own still has to look pressable.
    sprite(m, "rounded", r, with_alpha(button_tint(kDefaultButton, interactable, pressed), alpha), 1);
  }
  // Only the corners are kept here; build_ui draws the frame after all canvases, so later widgets
  // cannot cover it. It is recorded even when the button drew no picture.
  if (button && state_.focused == button) {
    corners(m, r.x, r.y, r.w, r.h, focus_corners);
    focus_found = true;
  }
}

// Track, fill and knob are stacked in that order. On a 40 high widget the track is 14 high and
// starts 13 above the bottom, and the knob is 30 across and starts 5 above it. An Image on the
// same object takes the place of the track.
void Walker::slider(const Slider& s, const Affine& m, const RectTransform::Rect& r, float alpha) {
  const float track_h = std::min(r.h, 14.f);
  const float ty = r.y + (r.h - track_h) / 2;
  if (!s.object().get<Image>())
    sprite(m, "rounded", {r.x, ty, r.w, track_h}, with_alpha(kSliderTrack, alpha), 1);
  const float n = std::clamp(s.normalized(), 0.f, 1.f);
  // The rectangle is shortened and fill left at 1, since a fill below 1 would crop the picture and
  // bypass the nine slices.
  if (n > 0) sprite(m, "rounded", {r.x, ty, r.w * n, track_h}, with_alpha(kSliderFill, alpha), 1);
  const float knob = std::min(r.h, 30.f);
  // The knob is centred on the value, so at either end half of it reaches past the widget: at 0 a
  // 30 wide knob starts 15 left of r.x.
  rect(m, "circle", r.x + r.w * n - knob / 2, r.y + (r.h - knob) / 2, knob, knob, {0, 0}, {1, 1},
       with_alpha(kWhite, alpha));
}

void Walker::text(const Text& t, const Affine& m, const RectTransform& rt, const RectTransform::Rect& r,
                  float alpha) {
  if (!font_) return;
  const TextMesh& mesh = t.mesh();
  if (mesh.vertices.empty()) return;
  // The mesh's vertices are measured from the pivot, so the pivot's place in the canvas is added
  // before the transform.
  const Vec2 pivot{r.x + r.w * rt.pivot.x, r.y + r.h * rt.pivot.y};
  // Taken before any vertex is added: the mesh counts its indices from 0, and this offset moves
  // them to where its vertices sit in the shared array.
  const auto base = static_cast<std::uint32_t>(out_.vertices.size());
  for (const TextVertex& v : mesh.vertices) {
    const Vec2 p = view_.to_window(m.apply(pivot + Vec2(v.position.x, v.position.y)));
    out_.vertices.push_back({p.x, p.y, v.uv.x, v.uv.y, with_alpha(v.color, alpha)});
  }
  if (out_.draws.empty() || out_.draws.back().texture != kFontTexture)
    out_.draws.push_back({kFontTexture, static_cast<std::uint32_t>(out_.indices.size()), 0});
  for (std::uint32_t i : mesh.indices)
    if (i < mesh.vertices.size()) {
      out_.indices.push_back(base + i);
      ++out_.draws.back().index_count;
    }
}

void Walker::shine(const Object& o, const Affine& m, const RectTransform::Rect& r, float alpha) {
  const float c = shine_center(time_);
  // Between sweeps the centre is -10, while during one it never falls below -0.4, so -1 separates
  // the two cleanly.
  if (c < -1) return;
  const auto* img = o.get<Image>();
  const std::string tex = img ? img->sprite : "rounded";
  Vec2 q[4];
  corners(m, r.x, r.y, r.w, r.h, q);
  add_quad(out_, tex, q, {0, 0}, {1, 1}, with_alpha(kWhite, alpha));
  // The last four vertices are the band's: mark where on the widget each sits.
  const float lu[4] = {0, 1, 1, 0}, lv[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) {
    UiVertex& v = out_.vertices[out_.vertices.size() - 4 + static_cast<std::size_t>(k)];
    // covers_window reads this value as well: a quad with a shine centre of -1 or more is not
    // taken as hiding what lies behind it.
    v.shine_center = c;
    v.shine_u = lu[k];
    v.shine_v = lv[k];
  }
}

// Paints an object before its children, so children lie on top, and later siblings over earlier
// ones. An inactive object ends the descent, hiding its whole subtree. One without a RectTransform
// draws nothing but passes its parent's transform and opacity on.
void Walker::walk(const Object& o, const Affine& parent, float parent_alpha) {
  if (!o.active_self()) return;
  Affine m = parent;
  float alpha = parent_alpha;
  const auto* rt = o.get<RectTransform>();
  if (rt) {
    const RectTransform::Rect r = rt->canvas_rect();
    AnimLook look;
    if (const auto* a = o.get<Animator>(); a && a->is_active_and_enabled()) look = anim_look_of(o);
    const Vec3 s = o.transform().local_scale();
    const Vec2 pivot{r.x + r.w * rt->pivot.x, r.y + r.h * rt->pivot.y};
    // The animation multiplies the object's own scale and adds to its own rotation, both about the
    // pivot, and the parent's map is applied on top. Children receive the result, so they turn,
    // grow and fade with it.
    m = parent.then(about(pivot, Vec2(s.x, s.y) * look.scale, o.transform().local_euler().z + look.spin_deg));
    alpha *= look.alpha;
    image(o, m, r, alpha);
    if (const auto* sl = o.get<Slider>(); sl && sl->is_active_and_enabled()) slider(*sl, m, r, alpha);
    if (const auto* t = o.get<Text>(); t && t->is_active_and_enabled()) text(*t, m, *rt, r, alpha);
    if (const auto* sh = o.get<Shine>(); sh && sh->is_active_and_enabled()) shine(o, m, r, alpha);
  }
  for (const Object* child : o.transform().children()) walk(*child, m, alpha);
}

std::string format_seconds(double s) {
  char buf[32];
  // Rounds up, so a countdown shows 1 until it really ends: 4.2 gives 5, 0.2 gives 1, and a
  // negative time gives 0.
  std::snprintf(buf, sizeof buf, "%.0f", std::ceil(std::max(0.0, s)));
  return buf;
}

void add_banners(Game& game, const UiViewport& view, const FontAtlas* font, UiBatch& out) {
  const auto* network = game.find_service<PrimaryAdNetwork>();
  if (!network) return;
  // Never below 1, so a window shorter than the reference height does not shrink the banners.
  const float dp = std::max(1.f, view.height / kReferenceHeight);
  for (const auto& banner : network->visible_banners()) {
    const ScreenRect r = banner_rect(banner->size(), banner->position(), view.width, view.height, dp);
    add_rect(out, "white", r.x, r.y, r.w, r.h, {0.2f, 0.2f, 0.22f, 1});
    // Inset by 2 pixels a side, leaving the darker rectangle beneath showing as a border.
    add_rect(out, "white", r.x + 2, r.y + 2, r.w - 4, r.h - 4, {0.97f, 0.97f, 0.95f, 1});
    if (font) {
      const std::string label = std::string(kTestAdTitle) + "  " + ad_size_name(banner->size());
      // The text takes 36 percent of the banner's height within 10 to 30 pixels: a height of 50
      // gives 18, and 90 would give 32.4 but stops at 30.
      add_label(out, *font, r.x, r.y, r.w, r.h, label, std::clamp(r.h * 0.36f, 10.f, 30.f),
                {0.15f, 0.15f, 0.2f, 1}, TextAlign::Center);
    }
  }
}

// Draws a nearly opaque sheet over the window, then a centred card of 70 percent of each side. In
// a 1000 x 500 window the card is 700 x 350 at (150, 75). The text lines are placed by fractions
// of the card's height. Without a font the sheet, card and close disc still appear.
void add_full_screen_ad(Game& game, const UiViewport& view, const FontAtlas* font, float now, UiBatch& out) {
  const auto* overlay = game.find_service<AdOverlay>();
  if (!overlay || !overlay->current()) return;
  const ShownAd& ad = *overlay->current();
  // Text sizes follow the canvas' one scale, so the card's lines keep to its width.
  const float w = view.width, h = view.height, k = view.canvas().scale;
  add_rect(out, "white", 0, 0, w, h, {0.02f, 0.02f, 0.04f, 0.92f});
  const float cw = w * 0.7f, ch = h * 0.7f, cx = (w - cw) / 2, cy = (h - ch) / 2;
  add_rect(out, "white", cx, cy, cw, ch, {0.96f, 0.96f, 0.93f, 1});
  add_rect(out, "white", cx, cy, cw, ch * 0.12f, {1.f, 0.78f, 0.1f, 1});
  const RectTransform::Rect close = full_screen_ad_close_rect(w, h);
  add_rect(out, "circle", close.x, close.y, close.w, close.h, {0.15f, 0.15f, 0.18f, 1});
  if (!font) return;
  const Color ink{0.12f, 0.12f, 0.16f, 1};
  add_label(out, *font, cx, cy, cw, ch * 0.12f, "Advertisement (simulated)", 22 * k, ink, TextAlign::Center);
  add_label(out, *font, cx, cy + ch * 0.2f, cw, ch * 0.25f, ad.title, 72 * k, ink, TextAlign::Center);
  const std::string kind = ad.format == FullScreenFormat::Rewarded ? "Rewarded video" : "Interstitial";
  add_label(out, *font, cx, cy + ch * 0.48f, cw, ch * 0.1f, kind + " from the " + ad.network + " network",
            28 * k, ink, TextAlign::Center);
  add_label(out, *font, cx, cy + ch * 0.6f, cw, ch * 0.1f, ad.unit, 20 * k, {0.35f, 0.35f, 0.4f, 1},
            TextAlign::Center);
  if (ad.format == FullScreenFormat::Rewarded) {
    // now must be on the same clock as shown_at. A 30 second video shown at 100 has 17.5 left at
    // 112.5, which reads as 18 s.
    const double left = ad.video_seconds - (now - ad.shown_at);
    const std::string line =
        ad.reward_earned || left <= 0 ? "Reward earned" : "Reward in " + format_seconds(left) + " s";
    add_label(out, *font, cx, cy + ch * 0.75f, cw, ch * 0.12f, line, 32 * k, {0.1f, 0.45f, 0.2f, 1},
              TextAlign::Center);
  }
  add_label(out, *font, close.x, close.y, close.w, close.h, "X", close.h * 0.55f, kWhite, TextAlign::Center);
}

// Frames the upright box around the four corners, so a rotated button gets a straight frame that
// encloses it. A button from x = 100 to 200 gives bars at 94..97 and 203..206, leaving a gap of 3
// on either side.
void add_focus(const Vec2 q[4], UiBatch& out) {
  float x0 = q[0].x, y0 = q[0].y, x1 = q[0].x, y1 = q[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, q[i].x);
    x1 = std::max(x1, q[i].x);
    y0 = std::min(y0, q[i].y);
    y1 = std::max(y1, q[i].y);
  }
  const float t = 3, g = 3;  // thickness and gap, window pixels
  x0 -= g + t;
  y0 -= g + t;
  x1 += g + t;
  y1 += g + t;
  add_rect(out, "white", x0, y0, x1 - x0, t, kFocusColor);
  add_rect(out, "white", x0, y1 - t, x1 - x0, t, kFocusColor);
  // The side bars fit between the top and bottom ones, so no corner is painted twice.
  add_rect(out, "white", x0, y0 + t, t, y1 - y0 - 2 * t, kFocusColor);
  add_rect(out, "white", x1 - t, y0 + t, t, y1 - y0 - 2 * t, kFocusColor);
}

}  // namespace

RectTransform::Rect full_screen_ad_close_rect(float width, float height) {
  // Where the layer's CloseAd button is, so what is drawn is what a press reaches.
  const CanvasSpace c = CanvasSpace::of_screen(width, height);
  const Vec2 at{c.width * kAdCloseAnchor.x + kAdCloseRect.x, c.height * kAdCloseAnchor.y + kAdCloseRect.y};
  // Canvas y points up, so the top edge is at.y + h; the flip to window pixels makes it the
  // smaller y, and the height comes out positive.
  const Vec2 top_left = c.to_window({at.x, at.y + kAdCloseRect.h});
  const Vec2 bottom_right = c.to_window({at.x + kAdCloseRect.w, at.y});
  return {top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y};
}

Color button_tint(Color base, bool interactable, bool pressed) {
  // Tested before pressed, so a disabled button looks disabled even while held down.
  if (!interactable) return {base.r * 0.6f, base.g * 0.6f, base.b * 0.6f, base.a * 0.5f};
  if (pressed) return {base.r * 0.7f, base.g * 0.7f, base.b * 0.7f, base.a};
  return base;
}

// Corners come as top left, top right, bottom right, bottom left, with uv0 at the first and uv1 at
// the third. A colour without alpha adds nothing, neither vertices nor a draw. Only the last draw
// is extended: textures A, B, A make three draws, because merging the two A's would change what
// lies on top.
void add_quad(UiBatch& batch, const std::string& texture, const Vec2 corners[4], Vec2 uv0, Vec2 uv1,
              Color color) {
  if (color.a <= 0) return;
  const auto base = static_cast<std::uint32_t>(batch.vertices.size());
  batch.vertices.push_back({corners[0].x, corners[0].y, uv0.x, uv0.y, color});
  batch.vertices.push_back({corners[1].x, corners[1].y, uv1.x, uv0.y, color});
  batch.vertices.push_back({corners[2].x, corners[2].y, uv1.x, uv1.y, color});
  batch.vertices.push_back({corners[3].x, corners[3].y, uv0.x, uv1.y, color});
  if (batch.draws.empty() || batch.draws.back().texture != texture)
    batch.draws.push_back({texture, static_cast<std::uint32_t>(batch.indices.size()), 0});
  // Two triangles sharing the diagonal from the first corner to the third. covers_window
  // recognises rectangles by exactly this pattern, so the two must change together.
  batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  batch.draws.back().index_count += 6;
}

void add_rect(UiBatch& batch, const std::string& texture, float x, float y, float w, float h, Color color) {
  const Vec2 q[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  add_quad(batch, texture, q, {0, 0}, {1, 1}, color);
}

void add_label(UiBatch& batch, const FontAtlas& font, float x, float y, float w, float h,
               const std::string& text, float size, Color color, TextAlign align) {
  TextLayoutDef def;
  def.font_size = size;
  def.align = align;
  def.color = color;
  // The layout's rectangle is y up; flip the window rectangle into it and back.
  def.x = x;
  // A window rectangle from y = 100 to 120 becomes -120 to -100 here, and negating each vertex's y
  // afterwards brings its top back to 100.
  def.y = -(y + h);
  def.w = w;
  def.h = h;
  const TextMesh mesh = build_text_mesh(font, text, def);
  const auto base = static_cast<std::uint32_t>(batch.vertices.size());
  for (const TextVertex& v : mesh.vertices)
    batch.vertices.push_back({v.position.x, -v.position.y, v.uv.x, v.uv.y, v.color});
  if (batch.draws.empty() || batch.draws.back().texture != kFontTexture)
    batch.draws.push_back({kFontTexture, static_cast<std::uint32_t>(batch.indices.size()), 0});
  for (std::uint32_t i : mesh.indices) batch.indices.push_back(base + i);
  batch.draws.back().index_count += static_cast<std::uint32_t>(mesh.indices.size());
}

// Appends to out without clearing it, so a caller reusing a batch clears it first. Without a scene
// the ads and the immediate items are still added.
void build_ui(Game& game, const UiViewport& view, const UiState& state, const FontAtlas* font,
              float real_time, UiBatch& out) {
  if (game.has_scene()) {
    const std::vector<Canvas*> canvases = game.scene().system<UiSystem>().root_canvases();
    Walker walker(view, state, font, real_time, out);
    // Each canvas starts from the identity map and full opacity. Canvases are painted in the order
    // root_canvases returns them.
    for (Canvas* c : canvases) walker.walk(c->object(), Affine{}, 1);
    // Added straight after the canvases, so banners and the full-screen ad are painted over the
    // focus frame.
    if (walker.focus_found) add_focus(walker.focus_corners, out);
  }
  add_banners(game, view, font, out);
  add_full_screen_ad(game, view, font, real_time, out);
  for (const GuiBox& b : game.gui().boxes()) add_rect(out, "", b.x, b.y, b.w, b.h, b.color);
  if (font)
    for (const GuiLabel& l : game.gui().labels()) {
      // Unlike in add_label, the vertices go in as they are: this mesh is already in window pixels
      // with y down.
      const TextMesh mesh = build_gui_label_mesh(*font, l);
      const auto base = static_cast<std::uint32_t>(out.vertices.size());
      for (const TextVertex& v : mesh.vertices)
        out.vertices.push_back({v.position.x, v.position.y, v.uv.x, v.uv.y, v.color});
      if (out.draws.empty() || out.draws.back().texture != kFontTexture)
        out.draws.push_back({kFontTexture, static_cast<std::uint32_t>(out.indices.size()), 0});
      for (std::uint32_t i : mesh.indices) out.indices.push_back(base + i);
      out.draws.back().index_count += static_cast<std::uint32_t>(mesh.indices.size());
    }
}

// Tests each rectangle alone, so a window covered only by several together, such as a nine-slice
// panel, gives false. That errs on the careful side: false merely means what lies behind must
// still be drawn.
bool covers_window(const UiBatch& batch, float width, float height,
                   const std::function<bool(const std::string&)>& opaque) {
  for (const UiDraw& d : batch.draws) {
    bool known = false, see_through = false;
    // Steps through whole groups of six indices, the size add_quad writes; a shorter remainder is
    // ignored.
    for (std::uint32_t i = d.first_index; i + 6 <= d.first_index + d.index_count; i += 6) {
      const std::uint32_t b = batch.indices[i];
      // add_quad's pattern; anything else (text, meshes) is not a plain rectangle.
      if (b + 3 >= batch.vertices.size() || batch.indices[i + 1] != b + 1 || batch.indices[i + 2] != b + 2 ||
          batch.indices[i + 3] != b || batch.indices[i + 4] != b + 2 || batch.indices[i + 5] != b + 3)
        continue;
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      bool solid = true;
      for (std::uint32_t k = b; k < b + 4; ++k) {
        const UiVertex& v = batch.vertices[k];
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        solid = solid && v.color.a >= 1 && v.shine_center < -1;
      }
      // Reaching past the window is fine, falling short is not: for a width of 800, a span of -5
      // to 805 passes, while one starting at 0.5 leaves a strip uncovered.
      if (!solid || x0 > 0 || y0 > 0 || x1 < width || y1 < height) continue;
      bool upright = true;
      for (std::uint32_t k = b; k < b + 4; ++k) {
        const UiVertex& v = batch.vertices[k];
        // The bounds of a tilted quad can cover the window while its own corners leave gaps, so
        // each vertex must sit exactly on a corner of those bounds.
        upright = upright && (v.x == x0 || v.x == x1) && (v.y == y0 || v.y == y1);
      }
      if (!upright) continue;
      // The texture is asked about at most once per draw, and only when a quad has passed the
      // geometric tests, since the question can be costly: TextureCache::sprite_opaque makes a
      // sprite it does not hold yet.
      if (!known) {
        known = true;
        see_through = !opaque(d.texture);
      }
      if (!see_through) return true;
    }
  }
  return false;
}

}  // namespace eng
