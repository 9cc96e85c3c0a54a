# Vorn: set-up, build, test and run. `make run` and `make test` do everything from a fresh clone.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WIN32_BUILD ?= build-win32
WIN64_BUILD ?= build-win64
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_ARGS ?= --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps deps-run deps-windows configure configure-run build build-asan windows check test
.PHONY: run bench format clean install screenshots
.PHONY: fuzz-build fuzz fuzz-merge build-lsan memcheck soak corpus

all: build

# Debian packages by group (scripts/debian-packages.txt): every group for the tests and the
# sanitizer and fuzz builds, only what the native programs need for `make run`, the cross
# compilers and Wine for `make windows`.
deps:
	@bash scripts/deps.sh
deps-run:
	@bash scripts/deps.sh run
deps-windows:
	@bash scripts/deps.sh windows

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=ON -DVORN_BENCH=ON \
	    -DVORN_WINE_DEMO=$(abspath $(WIN64_BUILD))/vorn-demo.exe \
	    -DVORN_WIN32_DEMO=$(abspath $(WIN32_BUILD))/vorn-demo.exe

# A fresh tree for `make run` leaves the tests and benchmarks out (they need the test packages); a
# tree that has them keeps them, and run builds only the programs and the sample either way.
configure-run: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DVORN_TESTS=OFF -DVORN_BENCH=OFF)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# vorn-demo.exe for 32-bit and 64-bit Windows, cross-built with mingw-w64: the engine libraries and
# the program only, with the C and C++ runtimes linked in.
windows: deps-windows
	cmake -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF --no-warn-unused-cli
	cmake --build $(WIN32_BUILD) -j $(JOBS) --target vorn-demo
	cmake -S . -B $(WIN64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF --no-warn-unused-cli
	cmake --build $(WIN64_BUILD) -j $(JOBS) --target vorn-demo

# The fast loop (scripts/check.sh): the generated GL lists are current, the sources are formatted
# (clang-format --dry-run), each folder includes and links only the folders it builds on and only
# platform/ includes system window and GL headers (scripts/layers.py), and the unit tests pass on
# an incremental build.
check: configure
	bash scripts/check.sh $(BUILD) $(JOBS)

# Every test of the normal build, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any memory fault or undefined behaviour fails the run. The
# Windows builds come first: the normal build then registers the Wine run of the 64-bit demo.
# Last, every fuzz target for 30 s and the memory checks on 30 frames.
test: windows build build-asan
	ctest --test-dir $(BUILD) $(CTEST_ARGS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir $(ASAN_BUILD) -L unit $(CTEST_ARGS)
	$(MAKE) fuzz FUZZ_SECONDS=30
	$(MAKE) memcheck MEMCHECK_FRAMES=30
	$(MAKE) monkey MONKEY_SECONDS=30

# Fuzzing: libFuzzer targets for the loaders, the whole scene path and the model converter, built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer; each runs FUZZ_SECONDS from
# its seeds and the corpus kept in fuzz/corpus, and a crash, a leak or a broken check fails the run
# (fuzz/run.sh; the executions go to $(FUZZ_BUILD)/fuzz-report.txt). Findings inside the model
# importer are listed, not failures. `make fuzz-merge` after a long run keeps what it learnt in
# fuzz/corpus (to be committed).
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 300

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DVORN_SANITIZE=ON -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vorn_fuzz

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-merge: fuzz-build
	bash fuzz/merge.sh $(FUZZ_BUILD)

# Memory checks: vorn-demo on the sample through Mesa offscreen for MEMCHECK_FRAMES frames under
# valgrind memcheck, then built with LeakSanitizer (scripts/memcheck.sh, scripts/*.supp).
LSAN_BUILD      ?= build-lsan
MEMCHECK_FRAMES ?= 300
LSAN_FLAGS      := -fsanitize=leak -fno-omit-frame-pointer

build-lsan: deps
	cmake -S . -B $(LSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=OFF \
	    -DVORN_BENCH=OFF "-DCMAKE_C_FLAGS=$(LSAN_FLAGS)" "-DCMAKE_CXX_FLAGS=$(LSAN_FLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=leak
	cmake --build $(LSAN_BUILD) -j $(JOBS) --target vorn-demo

memcheck: build build-lsan
	bash scripts/memcheck.sh $(MEMCHECK_FRAMES) $(BUILD) $(LSAN_BUILD)

# Monkey: the ASan and UBSan vorn-demo under an Xvfb of its own gets MONKEY_SECONDS of seeded
# random drags, keys, wheel turns, file switches (good, other formats, broken) and focus changes
# (scripts/monkey.py). It must keep drawing, end with 0 on Escape, keep its resident memory flat
# and raise no sanitizer report; MONKEY_SEED replays a run. Report in $(ASAN_BUILD)/monkey.
MONKEY_SECONDS ?= 300

.PHONY: monkey
monkey: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target vorn-demo vorn_sample
	python3 scripts/monkey.py --demo $(ASAN_BUILD)/vorn-demo --sample $(ASAN_BUILD)/sample \
	    --seconds $(MONKEY_SECONDS)

# Soak: SOAK_FRAMES frames of the sample offscreen; resident memory at the start and the end.
SOAK_FRAMES ?= 100000

soak: build
	bash scripts/soak.sh $(SOAK_FRAMES) $(BUILD)

# Every model of Debian's assimp-testmodels opened offscreen as a new user would: the share of the
# models that convert whose picture fills the view (target 97%), and those that fall short.
CORPUS_MODELS ?= /usr/share/assimp/models

corpus: build
	python3 scripts/corpus.py $(BUILD)/vorn-demo --models $(CORPUS_MODELS) --jobs 2

# The demo runs from the folder that holds the sample content. Without a display it draws a fixed
# number of frames through SDL's offscreen driver and saves the last one.
RUN_DIR    ?= $(BUILD)/sample
RUN_FRAMES ?= 1000
SCREENSHOT ?= $(abspath $(BUILD))/vorn-demo.png

run: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target vorn-demo vorn-tool vorn_sample
	@mkdir -p $(RUN_DIR)
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	    echo "run: no display; drawing $(RUN_FRAMES) frames offscreen in $(RUN_DIR)"; \
	    cd $(RUN_DIR) && SDL_VIDEODRIVER=offscreen $(abspath $(BUILD))/vorn-demo \
	        --frames $(RUN_FRAMES) --screenshot $(SCREENSHOT) && \
	    echo "run: screenshot written to $(SCREENSHOT)"; \
	else cd $(RUN_DIR) && $(abspath $(BUILD))/vorn-demo; fi

# The README's pictures, made by the programs themselves through Mesa offscreen (no display needed)
# into $(DOCS): the sample scene, and a test model of Debian's assimp-testmodels opened directly
# and lit. Each is the one frame of a --record run (no overlay lines), 480x360, a small PNG.
DOCS             ?= docs
SCREENSHOT_MODEL ?= /usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb
SHOTS            := $(abspath $(BUILD))/screenshots

screenshots: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target vorn-demo vorn-tool vorn_sample
	rm -rf $(SHOTS) && mkdir -p $(DOCS)
	cd $(BUILD)/sample && SDL_VIDEODRIVER=offscreen $(abspath $(BUILD))/vorn-demo --size 480x360 \
	    --at 1.2 --record $(SHOTS)/sample --frames 1
	SDL_VIDEODRIVER=offscreen $(BUILD)/vorn-demo --lit --size 480x360 --record $(SHOTS)/model \
	    --frames 1 $(SCREENSHOT_MODEL)
	cp $(SHOTS)/sample/frame-00001.png $(DOCS)/sample.png
	cp $(SHOTS)/model/frame-00001.png $(DOCS)/model.png
	@echo "screenshots: $(DOCS)/sample.png and $(DOCS)/model.png"

# vorn-demo and vorn-tool into $(PREFIX)/bin, the converter module into $(PREFIX)/lib/vorn (DESTDIR,
# when set, is put before it), built first.
PREFIX ?= /usr/local

install: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target vorn-demo vorn-tool
	cmake --install $(BUILD) --prefix $(PREFIX)

# Every benchmark, then one table of figures and ratios in $(BUILD)/bench-report.md.
bench: build
	python3 scripts/bench-report.py $(BUILD)

# Generated files start with a "clang-format off" line and stay as written.
format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN32_BUILD) $(WIN64_BUILD) $(FUZZ_BUILD) $(LSAN_BUILD)
