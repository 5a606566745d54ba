#pragma once
// The float maths of the game: one library (third_party/musl-math, musl's) compiled into
// every build, so the same drive gives the same bits natively and in the browser, and a
// recording or a ghost made in one verifies in the other. The C libraries differ by an ulp
// or two in sinf, atan2f and the like, which a drive grows into a different path.
//
// Call these rather than std::sin and its kin (tests/engine/core/fmath_test.cpp finds a
// std:: call in the game's folders): a compiler takes std::sin as a builtin it may fold at
// compile time with its own maths or rewrite, and each compiler does that its own way; it
// knows nothing of these. The library's standard names (sinf, ...) are the program's too,
// so glm's templates and Bullet's steps reach the same functions.
//
// Only float: a double argument does not narrow in silence, it fails to compile. The exact
// functions (sqrt, fabs, floor, fmod, round...) give the same bits in every C library and
// stay std::'s.

extern "C" {
float dm_sinf(float) noexcept;
float dm_cosf(float) noexcept;
float dm_tanf(float) noexcept;
float dm_asinf(float) noexcept;
float dm_acosf(float) noexcept;
float dm_atanf(float) noexcept;
float dm_atan2f(float, float) noexcept;
float dm_expf(float) noexcept;
float dm_expm1f(float) noexcept;
float dm_logf(float) noexcept;
float dm_powf(float, float) noexcept;
float dm_tanhf(float) noexcept;
float dm_hypotf(float, float) noexcept;
float dm_fmaxf(float, float) noexcept;
float dm_fminf(float, float) noexcept;
}

namespace dm {

inline float sin(float x) noexcept { return dm_sinf(x); }
inline float cos(float x) noexcept { return dm_cosf(x); }
inline float tan(float x) noexcept { return dm_tanf(x); }
inline float asin(float x) noexcept { return dm_asinf(x); }
inline float acos(float x) noexcept { return dm_acosf(x); }
inline float atan(float x) noexcept { return dm_atanf(x); }
inline float atan2(float y, float x) noexcept { return dm_atan2f(y, x); }
inline float exp(float x) noexcept { return dm_expf(x); }
inline float expm1(float x) noexcept { return dm_expm1f(x); }
inline float log(float x) noexcept { return dm_logf(x); }
inline float pow(float x, float y) noexcept { return dm_powf(x, y); }
inline float tanh(float x) noexcept { return dm_tanhf(x); }
inline float hypot(float x, float y) noexcept { return dm_hypotf(x, y); }
// C's fmax and fmin: a NaN argument gives the other, and +0 is above -0 (compilers lower
// std::fmax to instructions that may pick either zero).
inline float fmax(float x, float y) noexcept { return dm_fmaxf(x, y); }
inline float fmin(float x, float y) noexcept { return dm_fminf(x, y); }

float sin(double) = delete;
float cos(double) = delete;
float tan(double) = delete;
float asin(double) = delete;
float acos(double) = delete;
float atan(double) = delete;
float atan2(double, double) = delete;
float exp(double) = delete;
float expm1(double) = delete;
float log(double) = delete;
float pow(double, double) = delete;
float tanh(double) = delete;
float hypot(double, double) = delete;
float fmax(double, double) = delete;
float fmin(double, double) = delete;

}  // namespace dm
