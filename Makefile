# The two commands of the README: `make play` and `make test`. Each first runs scripts/setup,
# which installs what is missing and builds, configured from a preset of CMakePresets.json
# (release for the game and the suite, sanitize for the second pass of the suite).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: play test bench build deb clean models fuzz soak ci-robust golden format

build:
	scripts/setup --preset release $(BUILD)

play: build
	./$(BUILD)/drift-missions $(ARGS)

# The whole suite, then once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow included).
test:
	scripts/setup --preset release $(BUILD) -DDM_WERROR=ON
	scripts/format --check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	scripts/setup --preset sanitize $(ASAN_BUILD) -DDM_WERROR=ON
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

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

# The Debian package, drift-missions_VERSION_ARCH.deb, in the build folder.
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz

# Formats every C++ file with the repository's .clang-format (make test checks it).
format:
	scripts/format
