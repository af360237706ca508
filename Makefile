# Thin wrapper over CMake: `make example` builds kaltrix alone and refines the example job (it
# needs only the compiler, make and CMake, and installs nothing);
# `make test` builds everything and runs every test; `make distribution` assembles the folder
# that `install` installs from.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The builds run by CMake are sub-makes of this one: without their folder lines.
MAKEFLAGS += --no-print-directory

.PHONY: all configure build test example distribution deps clean sanitize fuzz

all: build

deps:
	@./.ci/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds the programs the example runs (kaltrix only, headless: no test, benchmark or window
# backend) in a build tree of its own that looks for no test package, and refines the rutile
# example in a scratch folder, EXAMPLE_RUN (under the build tree unless named).
EXAMPLE_BUILD ?= $(BUILD)/example-build
EXAMPLE_RUN ?= $(BUILD)/example-run
EXAMPLE_PROGRAMS = kaltrix
example:
	@cmake -S . -B $(EXAMPLE_BUILD) -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF -DSUITE_WINDOWED=OFF \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(EXAMPLE_BUILD) -j $(JOBS) --target $(EXAMPLE_PROGRAMS)
	@RUN_EXAMPLE_ELSEWHERE='run make example EXAMPLE_RUN=<a new or an empty folder>' \
	  ./examples/run-example $(EXAMPLE_BUILD)/refine/app/kaltrix $(EXAMPLE_RUN)

# The programs and the files they come with, in $(BUILD)/distribution.
distribution: configure
	@cmake --build $(BUILD) -j $(JOBS) --target distribution
	@echo "Distribution in $(BUILD)/distribution: run ./install there (see README.md)"

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (g++), in its
# own build folder; any report fails the test that caused it. The instrumented code may draw
# warnings of its own, which this build shows without stopping (`make test` stops on any).
SANITIZE_BUILD ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_BUILD_BENCH=OFF \
	  -DSUITE_WARNINGS_AS_ERRORS=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/sanitize.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The fuzz targets (libFuzzer, clang from Debian, installed on demand), each run for
# FUZZ_SECONDS on a working copy of its corpus, FUZZ_PARALLEL of them at once; FUZZ_TARGETS
# picks targets by name (a shell pattern, e.g. 'graventa_*'). Clang's warnings are shown without
# stopping the build.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
FUZZ_TARGETS ?= *
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g
fuzz:
	@./.ci/install-deps fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON \
	  -DSUITE_BUILD_BENCH=OFF -DSUITE_WARNINGS_AS_ERRORS=OFF -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@./fuzz/run-fuzz $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL) '$(FUZZ_TARGETS)'

clean:
	rm -rf $(BUILD)
