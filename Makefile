# Set-up commands (see README.md):
#   make run   install dependencies, build, run the example host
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

test-%: build-%
	ctest --preset $* -j $(JOBS)

run: build-release
	./build/release/bin/gnr_example

test: test-release test-asan test-tsan test-fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
