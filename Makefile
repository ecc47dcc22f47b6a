# Drives CMake. `make` builds, `make test` builds and runs every test (also
# under AddressSanitizer and UndefinedBehaviorSanitizer), `make run` builds
# only the viewer and shows the sample object, `make install` installs
# (PREFIX, DESTDIR).
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SAMPLE     ?= data/objects/torus_knot.lwo
PREFIX     ?= /usr/local
DESTDIR    ?=
FUZZ_SECONDS ?= 300

.PHONY: all build configure deps run install test test-release test-asan asan bench fuzz soak clean

all: build

deps:
	@bash tools/ensure_deps.sh build

configure: deps
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$(PREFIX)"

build: configure
	cmake --build "$(BUILD)" -j $(JOBS)

# Only what the picture needs: the viewer and its libraries.
run: configure
	cmake --build "$(BUILD)" -j $(JOBS) --target ombix
	"./$(BUILD)/ombix" "$(SAMPLE)"

install: build
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD)" --prefix "$(PREFIX)"

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBIX_SANITIZE=ON -DOMBIX_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test: test-release test-asan

test-release: build
	@bash tools/ensure_deps.sh test
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: asan
	@bash tools/ensure_deps.sh test
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE nosan

bench: build
	./$(BUILD)/bench/ombix_bench

fuzz:
	@bash tools/ensure_deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBIX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

soak: build
	bash tools/soak.sh $(BUILD) 100000

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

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
