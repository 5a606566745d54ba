#pragma once
// The engine's vector types. World space: +Y is up; an object's forward is its local +Z and
// its right is local +X. Euler angles are in degrees, applied about Z, then X, then Y.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kGreen{0, 1, 0, 1};
inline constexpr Color kClear{0, 0, 0, 0};

// Rotation from Euler angles in degrees (Z, then X, then Y).
Quat quat_from_euler(Vec3 degrees);
// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 euler_from_quat(Quat q);
// Rotation of angle_deg degrees about axis (need not be unit length).
Quat quat_angle_axis(float angle_deg, Vec3 axis);

}  // namespace eng
