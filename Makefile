# Entry points: `make run` starts Quilmet, `make run-orvex` Orvex on the
# simulated instrument, `make run-dorrit` Dorrit on the measurements that
# Orvex saved there, each building only what that program needs;
# `make test` and `make bench` build everything and run the tests or the
# benchmarks. JOBS (from the command line or the environment) sets the
# parallel jobs, all cores by default. BENCH_EXPOSURES=300 gives `make bench`
# the long exposure series (30 exposures by default).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
ifeq ($(strip $(JOBS)),)
JOBS := $(shell nproc)
endif
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test bench run run-orvex run-dorrit clean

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

# The quilmet and orvex targets bring the demo library and examples along.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quilmet
	@$(BUILD_DIR)/apps/analyzer/quilmet

run-orvex: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target orvex
	@bash scripts/run-orvex.sh $(BUILD_DIR)

# Dorrit with run-orvex's settings and data, so it browses Orvex's save
# folder; the demo library serves its re-analysis.
run-dorrit: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target dorrit quilmetdemodata
	@XDG_CONFIG_HOME=$(abspath $(BUILD_DIR))/orvex-run/config XDG_DATA_HOME=$(abspath $(BUILD_DIR))/orvex-run/data \
		$(BUILD_DIR)/apps/browser/dorrit

clean:
	@rm -rf $(BUILD_DIR)
