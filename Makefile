# Drives CMake. `make` builds, `make test` builds and runs every test (also
# under AddressSanitizer and UndefinedBehaviorSanitizer), `make run` builds
# only the viewer and shows the sample object, `make install` installs
# (PREFIX, DESTDIR).
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
PORTABLE_BUILD ?= build-portable
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SAMPLE     ?= data/objects/torus_knot.lwo
PREFIX     ?= /usr/local
DESTDIR    ?=
FUZZ_SECONDS ?= 300

# make's own "Entering directory" lines say nothing to someone who wants to
# see an object; each step prints its warnings and errors and one line.
MAKEFLAGS += --no-print-directory
QUIET = bash tools/quiet.sh

.PHONY: all build configure deps run install test test-release test-asan test-portable test-tsan asan tsan bench fuzz soak clean

all: build

deps:
	@bash tools/ensure_deps.sh build

configure: deps
	@$(QUIET) build "$(BUILD)/configure.log" "configured $(BUILD)" \
	  cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$(PREFIX)"

build: configure
	@$(QUIET) build "$(BUILD)/build.log" "built everything in $(BUILD)" cmake --build "$(BUILD)" -j $(JOBS)

# Only what the picture needs: the viewer and its libraries.
run: configure
	@$(QUIET) build "$(BUILD)/build.log" "built $(BUILD)/ombix, showing $(SAMPLE)" \
	  cmake --build "$(BUILD)" -j $(JOBS) --target ombix
	@"./$(BUILD)/ombix" "$(SAMPLE)"

install: build
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD)" --prefix "$(PREFIX)"

asan: deps
	@$(QUIET) build "$(ASAN_BUILD)/configure.log" "configured $(ASAN_BUILD)" \
	  cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBIX_SANITIZE=ON -DOMBIX_BENCH=OFF
	@$(QUIET) build "$(ASAN_BUILD)/build.log" "built everything in $(ASAN_BUILD) (AddressSanitizer, UBSan)" \
	  cmake --build $(ASAN_BUILD) -j $(JOBS)

test: test-release test-asan

test-release: build
	@bash tools/ensure_deps.sh test
	@echo "testing $(BUILD)"
	@$(QUIET) test ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: asan
	@bash tools/ensure_deps.sh test
	@echo "testing $(ASAN_BUILD)"
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  $(QUIET) test ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE nosan

# ThreadSanitizer over what draws on several threads: the renderer's and the
# band pool's tests and the golden frames on 2, 7 and 64 threads (the tests
# labelled "threads"). Only their programs are built.
tsan: deps
	@$(QUIET) build "$(TSAN_BUILD)/configure.log" "configured $(TSAN_BUILD)" \
	  cmake -S . -B "$(TSAN_BUILD)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBIX_TSAN=ON -DOMBIX_BENCH=OFF
	@$(QUIET) build "$(TSAN_BUILD)/build.log" "built the threaded tests in $(TSAN_BUILD) (ThreadSanitizer)" \
	  cmake --build "$(TSAN_BUILD)" -j $(JOBS) --target test_render test_perf ombix-render mesh2lwob ombix-headless

test-tsan: tsan
	@bash tools/ensure_deps.sh test
	@echo "testing $(TSAN_BUILD)"
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  $(QUIET) test ctest --test-dir "$(TSAN_BUILD)" --output-on-failure -j $(JOBS) -L threads

# The portable code alone (-DOMBIX_PORTABLE=ON, no wide forms of the hot
# loops): the golden frames are the same bytes, on one thread and on seven
# (the triangle list and the listed drawing), as are the banded frames and
# the triangle list's; the wide-path tests skip.
test-portable: deps
	@bash tools/ensure_deps.sh test
	@$(QUIET) build "$(PORTABLE_BUILD)/configure.log" "configured $(PORTABLE_BUILD)" \
	  cmake -S . -B $(PORTABLE_BUILD) -DCMAKE_BUILD_TYPE=Release -DOMBIX_PORTABLE=ON -DOMBIX_BENCH=OFF
	@$(QUIET) build "$(PORTABLE_BUILD)/build.log" "built the frame tools in $(PORTABLE_BUILD) (portable code only)" \
	  cmake --build $(PORTABLE_BUILD) -j $(JOBS) --target ombix-render mesh2lwob test_perf test_render
	@echo "testing $(PORTABLE_BUILD)"
	@./$(PORTABLE_BUILD)/tests/test_perf --gtest_filter='WidePaths.*:Bands.*' --gtest_brief=1
	@./$(PORTABLE_BUILD)/tests/test_render --gtest_filter='TriangleList*:PassesTest.*:FanTable.*' --gtest_brief=1
	@bash tests/golden/frames.sh $(PORTABLE_BUILD) .
	@OMBIX_GOLDEN_EXTRA="--threads 7" bash tests/golden/frames.sh $(PORTABLE_BUILD) .

# Not part of `make test`: a few minutes of timing on a quiet machine. First
# the threads (bench/threads.sh: one thread, the default, the machine's
# ceiling, idle and beside one busy process per core), then the compose and
# pass benchmarks.
bench: build
	bash bench/threads.sh $(BUILD)
	./$(BUILD)/bench/ombix_bench

fuzz:
	@bash tools/ensure_deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBIX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

soak: build
	bash tools/soak.sh $(BUILD) 100000

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(PORTABLE_BUILD)

# The viewer in a browser page: `make web` builds build-web/ (needs Debian's
# emscripten), any static file server serves it; `make serve` shows it on
# http://localhost:8000/.
WEB_SITE ?= build-web
WEB_PORT ?= 8000
.PHONY: web serve

web:
	bash web/build.sh $(BUILD)/web $(WEB_SITE)

serve: web
	@echo "Ombix in the browser: http://localhost:$(WEB_PORT)/ (Ctrl-C ends)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_SITE)
