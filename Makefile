# Set-up commands (see README.md):
#   make run   install dependencies, build the example host and what it loads, run it
#   make test  install dependencies, build and test in the release, asan and tsan presets, and
#              run every fuzz harness once over its seed corpus and regressions (fuzz preset)

JOBS ?= $(shell nproc)
PRESETS := release asan tsan fuzz

.PHONY: all deps run test build-% test-% clean format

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

test: test-release test-asan test-tsan test-fuzz

format:
	@command -v clang-format >/dev/null || { echo "make format: clang-format is missing; install it with scripts/install-deps (Debian package clang-format)" >&2; exit 1; }
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
