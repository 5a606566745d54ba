# The two commands of the README: `make play` and `make test`. Each first runs scripts/setup,
# which installs what is missing and builds.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: play test bench build clean fuzz soak ci-robust

build:
	scripts/setup $(BUILD)

play: build
	./$(BUILD)/drift-missions $(ARGS)

# The whole suite, then once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow included).
test:
	scripts/setup $(BUILD) -DDM_WERROR=ON
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	BUILD_TYPE=Debug scripts/setup $(ASAN_BUILD) -DDM_WERROR=ON -DDM_SANITIZE=ON -DDM_BENCH=OFF
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
