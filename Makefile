# Set-up commands (see README.md):
#   make run   install dependencies, build the example host and what it loads, run it
#   make test  install dependencies, build and test in the release, asan and tsan presets, and
#              run every fuzz harness once over its seed corpus and regressions (fuzz preset)

JOBS ?= $(shell nproc)
PRESETS := release asan tsan fuzz

.PHONY: all deps run test build-% test-% clean format format-check

all: build-release

deps:
	@bash scripts/install-deps

build-%: deps
	cmake --preset $*
	cmake --build --preset $* -j $(JOBS)

# Under CI (CI set) a preset's tree goes once its tests have passed: the four trees together
# (about 15 GB) may not fit a CI machine's disk.
test-%: build-%
	ctest --preset $* -j $(JOBS)
	$(if $(CI),rm -rf build/$*)

# The example needs only the runtime, its plug-ins and the package step: no tests or benchmarks.
run: deps
	cmake --preset release
	cmake --build --preset release --target gnr_example -j $(JOBS)
	./build/release/bin/gnr_example

test: format-check test-release test-asan test-tsan test-fuzz

# The house style: every tracked C++ source but the checkers' fixture trees, in clang-format 14's
# reading of .clang-format (other versions format some constructs differently).
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = git ls-files -z '*.cpp' '*.h' ':!:cmake/*-fixture/**'

format:
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "make format: $(CLANG_FORMAT) is missing; install it with scripts/install-deps (Debian package clang-format)" >&2; exit 1; }
	$(FORMAT_FILES) | xargs -0 -P $(JOBS) -n 50 $(CLANG_FORMAT) -i

format-check: deps
	$(FORMAT_FILES) | xargs -0 -P $(JOBS) -n 50 $(CLANG_FORMAT) --dry-run --Werror

clean:
	rm -rf build
