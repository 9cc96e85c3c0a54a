# Vorn: set-up, build, test and run. `make run` and `make test` do everything from a fresh clone.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_ARGS ?= --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps configure build build-asan test test-unit test-asan run bench format clean

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Every test of the normal build, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any memory fault or undefined behaviour fails the run.
test: build build-asan
	ctest --test-dir $(BUILD) $(CTEST_ARGS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir $(ASAN_BUILD) -L unit $(CTEST_ARGS)

# The demo runs from the folder that holds the sample content. Without a display it draws a fixed
# number of frames through SDL's offscreen driver and saves the last one.
RUN_DIR    ?= $(BUILD)/sample
RUN_FRAMES ?= 1000
SCREENSHOT ?= $(abspath $(BUILD))/vorn-demo.png

run: build
	@mkdir -p $(RUN_DIR)
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	    echo "run: no display; drawing $(RUN_FRAMES) frames offscreen in $(RUN_DIR)"; \
	    cd $(RUN_DIR) && SDL_VIDEODRIVER=offscreen $(abspath $(BUILD))/vorn-demo \
	        --frames $(RUN_FRAMES) --screenshot $(SCREENSHOT) && \
	    echo "run: screenshot written to $(SCREENSHOT)"; \
	else cd $(RUN_DIR) && $(abspath $(BUILD))/vorn-demo; fi

bench: build
	@set -e; for b in $(BUILD)/bench/vorn_bench_*; do echo "== $$b"; $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
