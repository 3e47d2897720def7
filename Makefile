# The two commands of the README, and a few helpers.
#   make demo   set up, build, make demo photos, run photocap on them
#   make test   set up, build, run every test (what CI runs)

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build demo test test-sanitize fuzz fuzz-smoke bench compare clean

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTOCAP_WERROR=ON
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

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole test suite again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
test-sanitize: setup
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHOTOCAP_SANITIZE=ON -DPHOTOCAP_BENCH=OFF
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

fuzz: setup
	CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHOTOCAP_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

# A fixed number of executions per fuzz target, seeded from the test suite's own seeds.
fuzz-smoke: fuzz
	bash scripts/fuzz-smoke build-fuzz

bench: build
	$(BUILD_DIR)/photocap_bench

compare: build
	bench/compare

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz demo
