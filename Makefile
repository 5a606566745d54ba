# The two commands of the README: `make play` and `make test`. Each first runs scripts/setup,
# which installs what is missing and builds, configured from a preset of CMakePresets.json
# (release for the game and the suite, sanitize for the second pass of the suite).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: play test bench build deb clean golden

build:
	scripts/setup --preset release $(BUILD)

play: build
	./$(BUILD)/drift-missions $(ARGS)

# The whole suite, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test:
	scripts/setup --preset release $(BUILD) -DDM_WERROR=ON
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	scripts/setup --preset sanitize $(ASAN_BUILD) -DDM_WERROR=ON
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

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
	rm -rf $(BUILD) $(ASAN_BUILD)
