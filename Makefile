# Vorn: set-up, build, test and run. `make run` and `make test` do everything from a fresh clone.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WIN32_BUILD ?= build-win32
WIN64_BUILD ?= build-win64
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_ARGS ?= --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps configure build build-asan windows test test-unit test-asan run bench format clean

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DVORN_WINE_DEMO=$(abspath $(WIN64_BUILD))/vorn-demo.exe \
	    -DVORN_WIN32_DEMO=$(abspath $(WIN32_BUILD))/vorn-demo.exe

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# vorn-demo.exe for 32-bit and 64-bit Windows, cross-built with mingw-w64: the engine libraries and
# the program only, with the C and C++ runtimes linked in.
windows: deps
	cmake -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF --no-warn-unused-cli
	cmake --build $(WIN32_BUILD) -j $(JOBS) --target vorn-demo
	cmake -S . -B $(WIN64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF --no-warn-unused-cli
	cmake --build $(WIN64_BUILD) -j $(JOBS) --target vorn-demo

# Every test of the normal build, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any memory fault or undefined behaviour fails the run. The
# Windows builds come first: the normal build then registers the Wine run of the 64-bit demo.
test: windows build build-asan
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
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN32_BUILD) $(WIN64_BUILD)
