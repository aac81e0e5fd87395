# Thin wrapper around CMake: `make run` and `make test` are the two commands.
BUILD ?= build
WIN := $(BUILD)/win
NATIVE := $(BUILD)/native
FUZZ := $(BUILD)/fuzz
BENCH := $(BUILD)/bench
FUZZ_SECONDS ?= 60
TEST_FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)

.PHONY: all setup build native fuzz bench test run screenshot dist clean format

all: build

setup:
	@tools/setup.sh

build: setup
	@cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

native: setup
	@cmake -S . -B $(NATIVE) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

# The fuzzer grows its own corpus in the build tree, seeded from the committed
# one; whatever it finds goes to $(FUZZ)/artifacts. A find fails the run.
fuzz: setup
	@cmake -S . -B $(FUZZ) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)
	@mkdir -p $(FUZZ)/corpus $(FUZZ)/artifacts
	$(FUZZ)/korvane_interpret_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 -dict=tests/fuzz/interpret.dict \
	  -artifact_prefix=$(FUZZ)/artifacts/ $(FUZZ)/corpus tests/fuzz/corpus

# The interpreter natively, then the real program under Wine.
bench: build
	@cmake -S . -B $(BENCH) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	$(BENCH)/korvane_interpret_bench
	bench/run-wine-bench.sh $(WIN)

test: build native
	ctest --test-dir $(NATIVE) --output-on-failure --timeout 120
	@mkdir -p $(FUZZ)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS) > $(FUZZ)/test-run.log 2>&1 \
	  || { tail -n 40 $(FUZZ)/test-run.log; echo "fuzz: FAILED, see $(FUZZ)/artifacts"; exit 1; }
	@echo "fuzz: $$(grep -o 'stat::number_of_executed_units: [0-9]*' $(FUZZ)/test-run.log | grep -o '[0-9]*$$') runs in $(TEST_FUZZ_SECONDS) s, nothing found"
	tests/run-wine-tests.sh $(WIN)

run: build
	tools/run.sh $(WIN)

# The README's picture: the demo peer's screen, taken by the end-to-end suite.
screenshot: build
	tests/e2e/run-e2e.sh $(WIN) UserSession.test_screenshot_of_the_demo
	cp $(WIN)/e2e-screenshot.png docs/screenshot.png

# What Windows users download: the two programs and how to use them.
DIST := $(BUILD)/korvane-1.0-win32
dist: build
	rm -rf $(DIST) $(DIST).zip
	mkdir -p $(DIST)
	cp $(WIN)/korvane.exe $(WIN)/korvane-peer.exe docs/peer-protocol.md $(DIST)/
	sed 's/$$/\r/' docs/README-windows.txt > $(DIST)/README.txt
	cd $(BUILD) && zip -q -r korvane-1.0-win32.zip korvane-1.0-win32
	@echo "wrote $(DIST).zip"

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
