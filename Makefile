# Thin wrapper over CMake: `make example` builds kaltrix and refines the example job; `make test`
# builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all configure build test example deps clean

all: build

deps:
	@./.ci/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds kaltrix and refines the rutile example in a scratch folder under the build tree.
example: build
	@./examples/run-example $(BUILD)/refine/app/kaltrix $(BUILD)/example-run

clean:
	rm -rf $(BUILD)
