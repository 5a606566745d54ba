# The two commands of the README: `make play` and `make test`. Each first runs scripts/setup,
# which installs what is missing and builds, configured from a preset of CMakePresets.json
# (release for the game and the suite, sanitize for the second pass of the suite). Both
# configure the release folder the same way, so neither rebuilds what the other built.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
export JOBS

.PHONY: play test bench build deb package-check clean models fuzz soak ci-robust golden format

# Everything of the release folder: the game, the man page, the suite and the benchmarks.
build:
	scripts/setup --preset release $(BUILD)

# The game alone.
play:
	scripts/setup --preset release --target drift-missions $(BUILD)
	./$(BUILD)/drift-missions $(ARGS)

# The whole suite, then once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow included); scripts/suite fails when a test leaves files behind.
test:
	scripts/setup --preset release $(BUILD)
	scripts/format --check
	scripts/suite $(BUILD) $(JOBS)
	scripts/setup --preset sanitize $(ASAN_BUILD)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 scripts/suite $(ASAN_BUILD) $(JOBS)

# Regenerates assets/models from tools/models (Python 3 only; the files are committed).
models:
	python3 tools/models/make_models.py

# Each libFuzzer target for FUZZ_SECONDS (clang, ASan + UBSan), on the corpus in tests/fuzz.
FUZZ_SECONDS ?= 600
fuzz:
	scripts/fuzz $(FUZZ_SECONDS)

# An hour of autopilot play under ASan + UBSan, then 200 SIGKILLs with checks after each.
SOAK_SECONDS ?= 3600
SOAK_KILLS ?= 200
soak:
	scripts/soak $(SOAK_SECONDS) $(SOAK_KILLS)

# The short forms CI runs after the suite: 60 s a fuzz target, a shorter soak.
ci-robust:
	scripts/fuzz 60
	scripts/soak 300 20

bench: build
	scripts/bench $(BUILD)

# Records the golden runs of tests/golden again: only after a change meant to alter the
# simulation (the golden test names the recording and the second where states part).
golden: build
	scripts/record-golden $(BUILD)

# The Debian package, build-deb/drift-missions_VERSION_ARCH.deb: the game built with
# Debian's hardening flags in a folder of its own, the same bytes for the same commit.
deb:
	scripts/deb

# The package as Debian would take it: lintian, then installed into a minimal Debian
# chroot where a headless run and a window screenshot run must succeed (not run by CI).
package-check:
	scripts/package-check

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-deb

# Formats every C++ file with the repository's .clang-format (make test checks it).
format:
	scripts/format
