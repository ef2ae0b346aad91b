# `make run`   optimised build, then the demo on the simulated band and scale, then the gallery in build/gallery
# `make test`  the layer check, an AddressSanitizer + UndefinedBehaviorSanitizer build (clang), then every test
# `make bench` optimised build with debug information (RelWithDebInfo, as the figures are taken), then every benchmark
# `make fuzz`  the same build's libFuzzer targets, each for a bounded run
# `make fuzz-long`  the same build, then every fuzz target for 10 million runs or 15 minutes
# `make tsan`  a ThreadSanitizer build (its own tree) of the threaded tests, then runs them
JOBS ?= $(shell nproc)
# The roads spend about a third of their time waiting on the window, so the
# tests run one more at a time than there are cores.
TEST_JOBS ?= $(shell expr $(JOBS) + 1)
FUZZ_RUNS ?= 20000
FUZZ_SECONDS ?= 30
FUZZ_LONG_RUNS ?= 10000000
FUZZ_LONG_SECONDS ?= 900
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR ?= $(HOME)/.cache/ccache
# Clones in other folders share the cache: paths are hashed relative to the checkout.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps run test tsan bench fuzz fuzz-build fuzz-long clean

deps:
	bash scripts/install-deps.sh

run: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARLIN_TESTS=OFF
	cmake --build build/release --target tarlin -j $(JOBS)
	./build/release/app/tarlin demo
	./build/release/app/tarlin gallery build/gallery --all-profiles

# One clang tree serves the tests and the fuzz targets: every library is
# compiled once, with both sanitizers and libFuzzer's coverage hooks.
CONFIGURE_TEST = cmake -S . -B build/test -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DTARLIN_SANITIZE=ON -DTARLIN_FUZZ=ON

test: deps
	python3 scripts/check-layers.py
	$(CONFIGURE_TEST)
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(TEST_JOBS)

# Only the executables of the threaded subsystems and the libraries they
# link: the platform kernel's queues, clock and transport, push, ble, band,
# the run map's track drawer, the day tips' loading, picks and write-back.
TSAN_TESTS := tests/platform/platform_dispatch_tests tests/platform/platform_single_thread_tests tests/push/push_tests tests/ble/ble_tests \
  tests/ble/ble_band_tests tests/ble/ble_scale_tests tests/band/band_tests tests/screens/run/screens_run_track_tests \
  tests/scale/scale_tips_threads_tests
tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DTARLIN_TSAN=ON
	cmake --build build/tsan -j $(JOBS) --target $(notdir $(TSAN_TESTS))
	@for t in $(TSAN_TESTS); do log=build/tsan/$$(basename $$t).log; echo "== $$t (output in $$log)"; \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp second_deadlock_stack=1" build/tsan/$$t --gtest_brief=1 \
	    > $$log 2>&1 || { grep -A40 -E "WARNING: ThreadSanitizer|FAILED|Failure" $$log | head -400; exit 1; }; \
	  grep -E "^\[  PASSED  \]" $$log; done

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARLIN_TESTS=OFF -DTARLIN_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@set -e; for b in build/bench/benchmarks/*; do [ -x "$$b" ] || continue; \
	  echo "== $$b (log in $$b.log)"; python3 scripts/check-bench-table.py "$$b"; done

fuzz-build: deps
	$(CONFIGURE_TEST)
	cmake --build build/test --target fuzzers -j $(JOBS)

# One line per target (runs, speed, coverage, corpus and the seed that repeats
# it) and a table at the end; logs and found faults under build/test/corpus.
FUZZ_RUN = python3 scripts/fuzz-run.py --jobs $(JOBS) --fuzzers build/test/fuzzers --work build/test/corpus --seeds fuzz/corpus

fuzz: fuzz-build
	$(FUZZ_RUN) --runs $(FUZZ_RUNS) --seconds $(FUZZ_SECONDS)

fuzz-long: fuzz-build
	$(FUZZ_RUN) --runs $(FUZZ_LONG_RUNS) --seconds $(FUZZ_LONG_SECONDS)

clean:
	rm -rf build
