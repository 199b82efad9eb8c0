BUILD_DIR ?= build
SANITIZED_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Any sanitizer report ends the run with a failure.
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1

.PHONY: deps build sanitized run test test-windows package-windows soak screenshot screenshot-windows bench fuzz fuzz-build package format clean

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/bytally

package: build
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/bytally_*.deb

screenshot: build
	sh scripts/screenshot.sh $(BUILD_DIR) docs/screenshot.png

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitized: deps
	cmake -S . -B $(SANITIZED_DIR) -DCMAKE_BUILD_TYPE=Debug -DBYTALLY_SANITIZE=ON
	cmake --build $(SANITIZED_DIR) -j $(JOBS)

test: build sanitized
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ctest --test-dir $(SANITIZED_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) fuzz FUZZ_SECONDS=20

# The report reader and the sum-list reader under libFuzzer (clang), from
# their seeds; what they find is kept in $(FUZZ_DIR).
fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBYTALLY_FUZZ=ON -DBYTALLY_BUILD_TESTS=OFF -DBYTALLY_BUILD_WINDOW=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target report_reader_fuzz sum_list_fuzz

# Each target runs FUZZ_SECONDS from its seeds: fuzz/corpus (reports), fuzz/sum_list_corpus.
fuzz: fuzz-build
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/sum_list_corpus
	cp fuzz/corpus/* $(FUZZ_DIR)/corpus/
	cp fuzz/sum_list_corpus/* $(FUZZ_DIR)/sum_list_corpus/
	$(FUZZ_DIR)/fuzz/report_reader_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/fuzz/sum_list_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/sum-list- $(FUZZ_DIR)/sum_list_corpus

# The Windows build (bytally.exe on Win32, bytally-sum.exe), cross-built and tested under Wine.
test-windows:
	sh scripts/test-windows.sh

# The zip a Windows user downloads, in build-windows/.
package-windows:
	sh scripts/test-windows.sh --package-only

screenshot-windows: package-windows
	sh scripts/screenshot-windows.sh build-windows docs/screenshot-windows.png

# The reliability suite at full size: more processes, kills and files.
soak: build
	BYTALLY_SOAK=1 ctest --test-dir $(BUILD_DIR) -L reliability --output-on-failure -V | grep -E "figures|Passed|Failed|tests passed"

# Release build of its own, so the figures never come from a debug or sanitized build.
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBYTALLY_BUILD_BENCH=ON \
	  -DBYTALLY_BUILD_TESTS=OFF -DBYTALLY_BUILD_WINDOW=OFF
	cmake --build build-bench -j $(JOBS) --target process_bench sum_kernel_bench slice_bench
	build-bench/bench/process_bench
	build-bench/bench/slice_bench --benchmark_min_time=0.2
	build-bench/bench/sum_kernel_bench --benchmark_min_time=0.5

# Formats every source file as .clang-format says; make test checks it.
format:
	find app bench check cli form fuzz tests win32 window -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZED_DIR) $(FUZZ_DIR) build-bench build-windows
