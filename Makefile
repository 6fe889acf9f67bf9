# The two commands of the README: `make demo` and `make test`. Both install what
# they need, configure and build. `make fuzz`, `make bench` and `make accuracy`
# are the quality runs that are not part of CI.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# Sanitizer passes of `make test`: everything but the benchmarks (which never
# run under a sanitizer), at -O1 to keep the builds and the runs short.
ASAN_BUILD ?= $(BUILD)-asan
TSAN_BUILD ?= $(BUILD)-tsan
SAN_CMAKE = -DLUMO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_C_FLAGS_RELWITHDEBINFO='-O1 -g -DNDEBUG' -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g -DNDEBUG'
# The concurrency tests, chosen by name: every test that races threads carries
# one of these words in its suite or test name.
TSAN_TESTS ?= Concurrent|Race|Thread
SAN_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp

FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
BENCH_BUILD ?= $(BUILD)-bench
# `make install PREFIX=...`: the program in PREFIX/bin, its libraries and the
# component bundle in PREFIX/lib/lumo-tuner; the tree may be moved afterwards.
# The LV2 bundles (the plug-ins' and their UI's) go to LV2_DIR (`make install
# LV2_DIR=~/.lv2` for one user).
PREFIX ?= /usr/local
LV2_DIR ?= $(PREFIX)/lib/lv2
# The demo builds only the program and its bundles, and shows its build log
# only when the build fails.
DEMO_LOG = $(BUILD)/demo-build.log

# The web page (web/): the core as WebAssembly, assembled in $(WEB_BUILD)/site,
# which any static server serves; `make web-serve` runs one on localhost.
WEB_BUILD ?= build-web
WEB_PORT ?= 8055

.PHONY: all deps configure build program demo install test test-asan test-tsan fuzz bench web web-serve deb clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program and the two bundles it loads, nothing else.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target lumo-tuner

demo: | deps
	@mkdir -p $(BUILD)
	@echo "Building lumo-tuner (log: $(DEMO_LOG)) ..."
	@{ [ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); } > $(DEMO_LOG) 2>&1 && \
	  cmake --build $(BUILD) -j $(JOBS) --target lumo-tuner >> $(DEMO_LOG) 2>&1 || \
	  { cat $(DEMO_LOG); echo "make demo: the build failed; the log above is in $(DEMO_LOG)" >&2; exit 1; }
	$(BUILD)/host/lumo-tuner demo

install: program
	cmake --build $(BUILD) -j $(JOBS) --target lumo_lv2
	cmake --install $(BUILD) --prefix $(PREFIX)
	cmake --install $(BUILD) --component lv2 --prefix $(LV2_DIR)

# The Debian package lumo-strobe-tuner, from this build, into $(BUILD)/deb/.
deb: program
	cmake --build $(BUILD) -j $(JOBS) --target lumo_lv2 lumo-icon-generator
	bash scripts/make-deb $(BUILD) $(BUILD)/deb

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-tsan

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (with
# float-to-integer overflow, which GCC's "undefined" leaves out).
test-asan: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja $(SAN_CMAKE) -DLUMO_SANITIZE=address,undefined,float-cast-overflow $(CMAKE_FLAGS)
	$(SAN_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS)

# The concurrency tests under ThreadSanitizer.
test-tsan: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja $(SAN_CMAKE) -DLUMO_SANITIZE=thread $(CMAKE_FLAGS)
	$(SAN_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) --no-tests=error -R '$(TSAN_TESTS)'

web: | deps
	cmake -S . -B $(WEB_BUILD) -G Ninja -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(WEB_BUILD) -j $(JOBS) --target lumo_web

web-serve: web
	@echo "The tuner on http://localhost:$(WEB_PORT)/ (Ctrl-C stops)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD)/site $(WEB_PORT)

# libFuzzer targets, each run for FUZZ_SECONDS from its seed corpus.
fuzz: | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DLUMO_FUZZ=ON -DLUMO_SANITIZE=address,undefined -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF $(CMAKE_FLAGS)
	$(SAN_ENV) cmake --build $(FUZZ_BUILD) -j $(JOBS)
	$(SAN_ENV) bash fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Benchmarks: optimised, no sanitizer, one table.
bench: | deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_SANITIZE= \
		-DLUMO_TESTS=OFF -DLUMO_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/run $(BENCH_BUILD)

# The detectors against the measured pitch of rendered instrument notes and
# synthetic cases, beside aubio, x42 Tuna and GxTuner; the audio is rendered
# into the build folder, never into the sources.
SOUND_FONT ?= /usr/share/sounds/sf2/TimGM6mb.sf2
accuracy: build
	mkdir -p $(BUILD)/accuracy/audio
	$(BUILD)/accuracy/lumo_accuracy $(BUILD)/accuracy/audio $(SOUND_FONT)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(WEB_BUILD)
