# Entry points: `make run` starts Quilmet, `make run-orvex` Orvex on the
# simulated instrument, `make test` builds and runs all tests.
BUILD_DIR ?= build
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test bench run run-orvex clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run.sh $(BUILD_DIR)

run: build
	@$(BUILD_DIR)/apps/analyzer/quilmet

run-orvex: build
	@bash scripts/run-orvex.sh $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR)
