/* musl's arch/generic/fp_arch.h, which is empty: no target-specific barriers. */
