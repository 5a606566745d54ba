// The float maths every build shares (engine/core/fmath.h): its functions are accurate to
// an ulp over every magnitude and give C's answers at the edges; the program's standard
// names (what Bullet and glm call) are the same functions; and no file of the game calls
// the C library's own instead.
#include "engine/core/fmath.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern "C" void sincosf(float, float*, float*);

namespace {

namespace fs = std::filesystem;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Distance in representable floats; 0 for two NaNs, the most for a NaN against a number.
std::int64_t ulps(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
  auto ordered = [](float f) {
    const auto i = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(f));
    return i < 0 ? std::int64_t{INT32_MIN} - i : i;
  };
  const std::int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

// Floats of every magnitude and both signs, subnormals, infinities and NaNs among them: the
// bit patterns stepped through by a stride prime to 2^32.
std::vector<float> every_magnitude(std::size_t count) {
  std::vector<float> out;
  std::uint32_t bits = 0x9e3779b9u;
  for (std::size_t i = 0; i < count; ++i, bits += 0x00a3d70bu) out.push_back(std::bit_cast<float>(bits));
  for (float f : {0.f, -0.f, kInf, -kInf, 1.f, -1.f, 0.5f, 1e-30f, 1e30f, 3.14159265f, 1.5707964f})
    out.push_back(f);
  return out;
}

struct Unary {
  const char* name;
  float (*ours)(float);
  double (*reference)(double);
  std::int64_t most_ulps = 1;  // musl's tanhf, from expm1f, is off by 2 at worst
};

// Each against the C library's double function rounded to float, which is the correctly
// rounded answer but for a value within a hair of halfway between two floats.
TEST(Fmath, EachFunctionIsWithinAnUlpOverEveryMagnitude) {
  const Unary table[] = {
      {"sin", dm::sin, [](double x) { return std::sin(x); }},
      {"cos", dm::cos, [](double x) { return std::cos(x); }},
      {"tan", dm::tan, [](double x) { return std::tan(x); }},
      {"asin", dm::asin, [](double x) { return std::asin(x); }},
      {"acos", dm::acos, [](double x) { return std::acos(x); }},
      {"atan", dm::atan, [](double x) { return std::atan(x); }},
      {"exp", dm::exp, [](double x) { return std::exp(x); }},
      {"expm1", dm::expm1, [](double x) { return std::expm1(x); }},
      {"log", dm::log, [](double x) { return std::log(x); }},
      {"tanh", dm::tanh, [](double x) { return std::tanh(x); }, 2},
  };
  const std::vector<float> xs = every_magnitude(200000);
  for (const Unary& f : table) {
    SCOPED_TRACE(f.name);
    int bad = 0;
    for (float x : xs) {
      const float want = static_cast<float>(f.reference(x));
      const float got = f.ours(x);
      if (ulps(got, want) > f.most_ulps && ++bad <= 5)
        ADD_FAILURE() << f.name << "(" << x << ") = " << got << ", not " << want;
    }
  }
}

TEST(Fmath, TwoArgumentFunctionsAreWithinAnUlp) {
  const std::vector<float> xs = every_magnitude(20000);
  int bad = 0;
  auto expect_near = [&](const char* name, float x, float y, float got, double want_d) {
    const float want = static_cast<float>(want_d);
    if (ulps(got, want) > 1 && ++bad <= 10)
      ADD_FAILURE() << name << "(" << x << ", " << y << ") = " << got << ", not " << want;
  };
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    const float y = xs[i], x = xs[i + 1];
    expect_near("atan2", y, x, dm::atan2(y, x), std::atan2(double{y}, double{x}));
    expect_near("hypot", y, x, dm::hypot(y, x), std::hypot(double{y}, double{x}));
  }
  // pow where it neither overflows nor underflows at once: bases of every size below 100,
  // exponents within +-30, and negative bases with whole exponents.
  for (int i = 0; i < 4000; ++i) {
    const float base = std::ldexp(1.f + static_cast<float>(i % 97) / 97.f, i % 13 - 6);
    const float e = static_cast<float>(i % 601) / 10.f - 30.f;
    expect_near("pow", base, e, dm::pow(base, e), std::pow(double{base}, double{e}));
    const float whole = std::round(e);
    expect_near("pow", -base, whole, dm::pow(-base, whole), std::pow(-double{base}, double{whole}));
  }
}

// The C standard's answers at the edges (Annex F), which the game's rules meet as a car at
// rest (zero vectors), a ray along an axis or a timer at zero.
TEST(Fmath, EdgesGiveTheCStandardsAnswers) {
  struct Case {
    const char* what;
    float got;
    float want;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {"sin(-0)", dm::sin(-0.f), -0.f},
      {"tan(-0)", dm::tan(-0.f), -0.f},
      {"cos(inf)", dm::cos(kInf), kNaN},
      {"asin(2)", dm::asin(2.f), kNaN},
      {"acos(1)", dm::acos(1.f), 0.f},
      {"atan2(+0, -0)", dm::atan2(0.f, -0.f), pi},
      {"atan2(-0, -0)", dm::atan2(-0.f, -0.f), -pi},
      {"atan2(-0, +0)", dm::atan2(-0.f, 0.f), -0.f},
      {"atan2(1, 0)", dm::atan2(1.f, 0.f), pi / 2},
      {"atan2(nan, 1)", dm::atan2(kNaN, 1.f), kNaN},
      {"exp(89)", dm::exp(89.f), kInf},
      {"exp(-104)", dm::exp(-104.f), 0.f},
      {"exp(-inf)", dm::exp(-kInf), 0.f},
      {"expm1(-0)", dm::expm1(-0.f), -0.f},
      {"log(0)", dm::log(0.f), -kInf},
      {"log(-1)", dm::log(-1.f), kNaN},
      {"log(1)", dm::log(1.f), 0.f},
      {"pow(nan, 0)", dm::pow(kNaN, 0.f), 1.f},
      {"pow(1, nan)", dm::pow(1.f, kNaN), 1.f},
      {"pow(-8, 1/3)", dm::pow(-8.f, 1.f / 3), kNaN},
      {"pow(-2, 3)", dm::pow(-2.f, 3.f), -8.f},
      {"pow(0, -1)", dm::pow(0.f, -1.f), kInf},
      {"pow(-0, -1)", dm::pow(-0.f, -1.f), -kInf},
      {"tanh(20)", dm::tanh(20.f), 1.f},
      {"tanh(-0)", dm::tanh(-0.f), -0.f},
      {"hypot(inf, nan)", dm::hypot(kInf, kNaN), kInf},
      {"hypot(3e30, 4e30)", dm::hypot(3e30f, 4e30f), 5e30f},
      {"fmax(-0, +0)", dm::fmax(-0.f, 0.f), 0.f},
      {"fmax(+0, -0)", dm::fmax(0.f, -0.f), 0.f},
      {"fmin(+0, -0)", dm::fmin(0.f, -0.f), -0.f},
      {"fmax(nan, 1)", dm::fmax(kNaN, 1.f), 1.f},
      {"fmin(1, nan)", dm::fmin(1.f, kNaN), 1.f},
  };
  // musl's atanf(+-inf) is the float below pi/2 rather than the nearest one above.
  EXPECT_LE(ulps(dm::atan(-kInf), -pi / 2), 1);
  for (const Case& c : cases) {
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(c.got)) << c.what << " = " << c.got;
    else
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c.got), std::bit_cast<std::uint32_t>(c.want))
          << c.what << " = " << c.got << ", not " << c.want;
  }
}

// A name as a shared library's call of it binds: the program's global scope, first match.
void* bound(const char* name) { return dlsym(RTLD_DEFAULT, name); }

// Bullet's shared libraries and glm's templates call sinf and its kin by name: those names
// must be this library's, exported by the program ahead of the C library's.
TEST(Fmath, TheStandardNamesAreTheLibrarysInEveryCaller) {
  Dl_info ours{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&dm_sinf), &ours), 0);
  for (const char* name : {"sinf", "cosf", "sincosf", "asinf", "acosf", "atanf", "atan2f", "expf", "expm1f",
                           "logf", "powf", "tanhf", "hypotf", "fmaxf", "fminf"}) {
    SCOPED_TRACE(name);
    void* f = bound(name);
    ASSERT_NE(f, nullptr);
    Dl_info where{};
    ASSERT_NE(dladdr(f, &where), 0);
    EXPECT_EQ(where.dli_fbase, ours.dli_fbase)
        << name << " binds to " << where.dli_fname << ", not the program";
  }
  // Called through the bound names, the answers are this library's to the bit; sincosf
  // (a compiler's merge of a sinf and a cosf) gives exactly both.
  auto* sin_f = reinterpret_cast<float (*)(float)>(bound("sinf"));
  auto* cos_f = reinterpret_cast<float (*)(float)>(bound("cosf"));
  auto* sincos_f = reinterpret_cast<void (*)(float, float*, float*)>(bound("sincosf"));
  auto* atan2_f = reinterpret_cast<float (*)(float, float)>(bound("atan2f"));
  for (float x : every_magnitude(20000)) {
    float s = 0, c = 0;
    sincos_f(x, &s, &c);
    ASSERT_EQ(ulps(sin_f(x), dm::sin(x)), 0) << x;
    ASSERT_EQ(ulps(cos_f(x), dm::cos(x)), 0) << x;
    ASSERT_EQ(ulps(s, dm::sin(x)), 0) << x;
    ASSERT_EQ(ulps(c, dm::cos(x)), 0) << x;
    ASSERT_EQ(ulps(atan2_f(x, 0.75f), dm::atan2(x, 0.75f)), 0) << x;
  }
}

// The game's folders call engine/core/fmath.h, never the C library's inexact functions by
// their own names (std::sin, sinf, glm::sin): a compiler folds or rewrites those each its own
// way. Comments and strings aside; what glm and Bullet call inside is held by
// fmath_link_check.sh.
TEST(Fmath, NoFileOfTheGameCallsTheCLibrarysOwn) {
  const fs::path root = DM_SOURCE_DIR;
  const std::regex call(
      R"((?:^|[^\w.>:])((?:std|glm)?::)?(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|)"
      R"(exp|exp2|expm1|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma|fmax|fmin|sincos)([fl]?)\s*\()");
  const std::regex string_literal(R"("([^"\\]|\\.)*")");
  std::vector<std::string> found;
  for (const char* folder :
       {"engine", "content", "game", "drift", "menu", "ads", "effects", "app", "stored_keys"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if ((ext != ".cpp" && ext != ".h") || e.path() == root / "engine/core/fmath.h") continue;
      std::ifstream in(e.path());
      int n = 0;
      for (std::string line; std::getline(in, line);) {
        ++n;
        const std::string code = std::regex_replace(line.substr(0, line.find("//")), string_literal, "\"\"");
        // A bare log( is a component's own log line, not the logarithm.
        auto stray = [](const std::smatch& m) { return m[2] != "log" || m[1].length() + m[3].length() > 0; };
        for (std::sregex_iterator m(code.begin(), code.end(), call), end; m != end; ++m)
          if (stray(*m)) {
            found.push_back(fs::relative(e.path(), root).string() + ":" + std::to_string(n) + ": " + line);
            break;
          }
      }
    }
  }
  std::ostringstream list;
  for (const std::string& f : found) list << "\n  " << f;
  EXPECT_TRUE(found.empty()) << "call dm:: (engine/core/fmath.h) instead:" << list.str();
}

}  // namespace
