# Thin wrapper over CMake: `make example` builds kaltrix alone and refines the example job;
# `make test` builds everything and runs every test; `make distribution` assembles the folder
# that `install` installs from.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The builds run by CMake are sub-makes of this one: without their folder lines.
MAKEFLAGS += --no-print-directory

.PHONY: all configure build test example distribution deps clean

all: build

deps:
	@./.ci/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds the programs the example runs (kaltrix only, no test or benchmark) and refines the
# rutile example in a scratch folder under the build tree.
EXAMPLE_PROGRAMS = kaltrix
example: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(EXAMPLE_PROGRAMS)
	@./examples/run-example $(BUILD)/refine/app/kaltrix $(BUILD)/example-run

# The programs and the files they come with, in $(BUILD)/distribution.
distribution: configure
	@cmake --build $(BUILD) -j $(JOBS) --target distribution
	@echo "Distribution in $(BUILD)/distribution: run ./install there (see README.md)"

clean:
	rm -rf $(BUILD)
