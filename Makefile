BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps build run test screenshot bench package clean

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

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Release build of its own, so the figures never come from a debug or sanitized build.
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBYTALLY_BUILD_BENCH=ON \
	  -DBYTALLY_BUILD_TESTS=OFF -DBYTALLY_BUILD_WINDOW=OFF
	cmake --build build-bench -j $(JOBS) --target process_bench sum_kernel_bench
	build-bench/bench/process_bench
	build-bench/bench/sum_kernel_bench --benchmark_min_time=0.5

clean:
	rm -rf $(BUILD_DIR) build-bench
