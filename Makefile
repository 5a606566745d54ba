# The two commands of the README: `make play` and `make test`. Each first runs scripts/setup,
# which installs what is missing and builds.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: play test bench build clean models

build:
	scripts/setup $(BUILD)

play: build
	./$(BUILD)/drift-missions $(ARGS)

# The whole suite, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test:
	scripts/setup $(BUILD) -DDM_WERROR=ON
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	BUILD_TYPE=Debug scripts/setup $(ASAN_BUILD) -DDM_WERROR=ON -DDM_SANITIZE=ON -DDM_BENCH=OFF
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Regenerates assets/models from tools/models (Python 3 only; the files are committed).
models:
	python3 tools/models/make_models.py

bench: build
	scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
