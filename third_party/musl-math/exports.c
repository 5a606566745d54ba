/*
 * The standard names of this folder's functions, so every caller in the program uses the
 * same maths: Bullet's own steps, glm's templates and whatever else calls sinf and its
 * kin. Natively the program exports these names (CMakeLists.txt), so the shared libraries
 * it loads bind to them rather than to glibc's; in the browser the static link takes them
 * before the web's libc. sincosf is two calls, so it gives exactly what sinf and cosf give
 * (compilers merge a sinf and a cosf of one argument into it). Not part of musl.
 */
float dm_sinf(float), dm_cosf(float), dm_asinf(float), dm_acosf(float);
float dm_atanf(float), dm_atan2f(float, float), dm_expf(float), dm_expm1f(float);
float dm_logf(float), dm_powf(float, float), dm_tanhf(float), dm_hypotf(float, float);
float dm_fmaxf(float, float), dm_fminf(float, float);

float sinf(float x) { return dm_sinf(x); }
float cosf(float x) { return dm_cosf(x); }
void sincosf(float x, float *s, float *c)
{
	*s = dm_sinf(x);
	*c = dm_cosf(x);
}
float asinf(float x) { return dm_asinf(x); }
float acosf(float x) { return dm_acosf(x); }
float atanf(float x) { return dm_atanf(x); }
float atan2f(float y, float x) { return dm_atan2f(y, x); }
float expf(float x) { return dm_expf(x); }
float expm1f(float x) { return dm_expm1f(x); }
float logf(float x) { return dm_logf(x); }
float powf(float x, float y) { return dm_powf(x, y); }
float tanhf(float x) { return dm_tanhf(x); }
float hypotf(float x, float y) { return dm_hypotf(x, y); }
float fmaxf(float x, float y) { return dm_fmaxf(x, y); }
float fminf(float x, float y) { return dm_fminf(x, y); }
