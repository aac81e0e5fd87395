# Thin wrapper around CMake: `make run` and `make test` are the two commands.
BUILD ?= build
WIN := $(BUILD)/win
NATIVE := $(BUILD)/native
JOBS ?= $(shell nproc)

.PHONY: all setup build native test run clean format

all: build

setup:
	@tools/setup.sh

build: setup
	@cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

native: setup
	@cmake -S . -B $(NATIVE) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

test: build native
	ctest --test-dir $(NATIVE) --output-on-failure --timeout 120
	tests/run-wine-tests.sh $(WIN)

run: build
	tools/run.sh $(WIN)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
