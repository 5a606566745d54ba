/*
 * Included before every file of this folder (the build passes -include): the functions of
 * this copy take names of their own, dm_sinf for sinf and so on, so the build's own C
 * library (glibc natively, the web's libc in the browser) never supplies them by mistake,
 * and no compiler treats a call of them as a builtin to fold or rewrite. exports.c gives
 * them the standard names too. Not part of musl.
 */
#ifndef DM_MUSL_MATH_NAMES_H
#define DM_MUSL_MATH_NAMES_H

/* The C library's own declarations first, under their standard names (its headers build
 * further names from them), then the new names for what these files define and call. */
#include <math.h>

/* musl's src/include/features.h, the part the maths files use. */
#define hidden __attribute__((__visibility__("hidden")))

#define sinf dm_sinf
#define cosf dm_cosf
#define tanf dm_tanf
#define asinf dm_asinf
#define acosf dm_acosf
#define atanf dm_atanf
#define atan2f dm_atan2f
#define expf dm_expf
#define expm1f dm_expm1f
#define logf dm_logf
#define powf dm_powf
#define tanhf dm_tanhf
#define hypotf dm_hypotf
#define fmaxf dm_fmaxf
#define fminf dm_fminf

#define __rem_pio2f dm___rem_pio2f
#define __rem_pio2_large dm___rem_pio2_large
#define __sindf dm___sindf
#define __cosdf dm___cosdf
#define __tandf dm___tandf
#define __exp2f_data dm___exp2f_data
#define __logf_data dm___logf_data
#define __powf_log2_data dm___powf_log2_data
#define __math_oflowf dm___math_oflowf
#define __math_uflowf dm___math_uflowf
#define __math_xflowf dm___math_xflowf
#define __math_invalidf dm___math_invalidf
#define __math_divzerof dm___math_divzerof
/* Declared by libm.h, defined nowhere here; glibc's math.h declares its own of these names. */
#define __sin dm___sin
#define __cos dm___cos
#define __tan dm___tan
#define __sinl dm___sinl
#define __cosl dm___cosl
#define __tanl dm___tanl

/* The functions under their new names, for the files that call one another. */
float sinf(float), cosf(float), tanf(float), asinf(float), acosf(float), atanf(float);
float atan2f(float, float), expf(float), expm1f(float), logf(float), powf(float, float);
float tanhf(float), hypotf(float, float), fmaxf(float, float), fminf(float, float);

#endif
