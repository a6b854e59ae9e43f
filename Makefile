# Thin wrapper around CMake. `make test` is what CI runs.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR     ?= OFF
JOBS       ?= $(shell nproc)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build test bench clean format demo

all: build

deps:
	bash scripts/install-deps.sh

configure:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVIK_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	$(MAKE) build BUILD_TYPE=Release
	$(BUILD)/orvik_bench

# The monitor over a live state home written by the demo job service; the
# service stops when the monitor does.
demo: deps
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target orvik orvik-demo-service
	bash scripts/demo.sh $(BUILD) $(BUILD)/demo-home

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
