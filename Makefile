# The two commands of the README, and a few helpers.
#   make demo   set up, build, make demo photos, run photocap on them
#   make test   set up, build, run every test (what CI runs)

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# ON fails, instead of skipping, the tests whose corpus, PNG suite or font is missing (CI sets it).
REQUIRE_TEST_DATA ?= OFF
# More options for ctest in `make test`, for example CTEST_ARGS="-R Corpus" or "-E shards".
CTEST_ARGS ?=

.PHONY: setup build demo test test-sanitize fuzz fuzz-smoke bench compare clean install deb windows test-windows windows-zip

# Set-up runs once on a fresh machine, and again when scripts/setup changes or the font is gone;
# `make setup` runs it on demand.
SETUP_DONE := .cache/setup-done

setup:
	bash scripts/setup
	@mkdir -p .cache && touch $(SETUP_DONE)

$(SETUP_DONE): scripts/setup
	bash scripts/setup
	@mkdir -p .cache && touch $@

.cache/font/SpaceMono-Bold.ttf:
	bash scripts/setup

build: $(SETUP_DONE) .cache/font/SpaceMono-Bold.ttf
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTOCAP_WERROR=ON \
		-DPHOTOCAP_REQUIRE_TEST_DATA=$(REQUIRE_TEST_DATA)
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	rm -rf demo
	mkdir -p demo/work demo/output
	$(BUILD_DIR)/make_demo_photos demo
	cp .cache/font/SpaceMono-Bold.ttf demo/work/
	cd demo/work && ../../$(BUILD_DIR)/photocap
	@echo
	@echo "The captioned PNG files are in demo/output/:"
	@ls -l demo/output

# ctest's summary says only "(Skipped)": the skipped tests are then listed with their reasons, from
# the run's JUnit record. The target's status stays ctest's.
SKIP_RECORD = Testing/Temporary/LastTestJUnit.xml

test: build
	rm -f $(BUILD_DIR)/$(SKIP_RECORD)
	status=0; ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --output-junit $(SKIP_RECORD) $(CTEST_ARGS) \
		|| status=$$?; python3 scripts/skip-reasons $(BUILD_DIR)/$(SKIP_RECORD); exit $$status

# The whole test suite again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
test-sanitize: $(SETUP_DONE) .cache/font/SpaceMono-Bold.ttf
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHOTOCAP_SANITIZE=ON -DPHOTOCAP_BENCH=OFF \
		-DPHOTOCAP_REQUIRE_TEST_DATA=$(REQUIRE_TEST_DATA)
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

fuzz: $(SETUP_DONE) .cache/font/SpaceMono-Bold.ttf
	CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHOTOCAP_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

# A fixed number of executions per fuzz target, seeded from the test suite's own seeds.
fuzz-smoke: fuzz
	bash scripts/fuzz-smoke build-fuzz

bench: build
	$(BUILD_DIR)/photocap_bench

compare: build
	bench/compare

# Installs into PREFIX (and DESTDIR, for staging). The build is configured only when it is missing,
# so `sudo make install` after `make build` compiles nothing as root.
PREFIX ?= /usr/local
install:
	@[ -f $(BUILD_DIR)/build.ninja ] || $(MAKE) build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target photocap photocap-check
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, build/photocap_VERSION_amd64.deb, checked by lintian: an error fails the target.
deb: build
	rm -f $(BUILD_DIR)/photocap_*.deb
	cd $(BUILD_DIR) && cpack -G DEB
	lintian --fail-on error $(BUILD_DIR)/photocap_*.deb

# Windows: photocap.exe cross-built with mingw-w64 (libraries from ../shared/windows-deps, or from
# $$PHOTOCAP_WINDOWS_DEPS), its unit tests and the end-to-end suite run under wine.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_PREFIX ?= $(CURDIR)/build-windows-deps

windows:
	bash scripts/setup --windows
	bash scripts/windows-deps $(WINDOWS_PREFIX)
	cmake -S . -B $(WINDOWS_BUILD_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DPHOTOCAP_WINDOWS_PREFIX=$(WINDOWS_PREFIX) -DCMAKE_BUILD_TYPE=Release -DPHOTOCAP_WERROR=ON -DPHOTOCAP_BENCH=OFF
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

test-windows: windows build
	bash scripts/test-windows $(WINDOWS_BUILD_DIR) $(BUILD_DIR)

windows-zip: windows
	bash scripts/windows-zip $(WINDOWS_BUILD_DIR) $(WINDOWS_PREFIX)

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz demo $(WINDOWS_BUILD_DIR) build-windows-deps
