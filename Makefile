BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench bench-startup asan clean format

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	@scripts/install-deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-corpus

bench: build
	$(BUILD)/bench/kivo_bench
	$(BUILD)/bench/kivo_store_bench
	$(BUILD)/bench/kivo_plist_bench

bench-startup: build
	bench/startup.py $(BUILD)

# The demo: kivo-sandbox in the background on the port the sample bundle's configuration names
# (its requests logged on standard error), palisk on the sample bundle with the demo session
# (engine lines on standard output), then the sandbox is stopped.
DEMO_PORT ?= 18080
run: build
	@log=$$(mktemp); \
	$(BUILD)/tools/sandbox/kivo-sandbox --config examples/Demo.app/KivoSDKConfig.plist --port $(DEMO_PORT) >$$log & \
	sandbox=$$!; \
	trap 'kill $$sandbox 2>/dev/null; rm -f $$log' EXIT INT TERM; \
	for i in $$(seq 200); do \
		grep -q '^listening' $$log && break; \
		kill -0 $$sandbox 2>/dev/null || { echo "kivo-sandbox did not start on port $(DEMO_PORT)" >&2; exit 1; }; \
		sleep 0.05; \
	done; \
	grep -q '^listening' $$log || { echo "kivo-sandbox did not start on port $(DEMO_PORT)" >&2; exit 1; }; \
	$(BUILD)/Demo.app/palisk --bundle $(BUILD)/Demo.app --home $(BUILD)/demo-home < examples/demo-session.txt

# Address and undefined-behaviour sanitizers, in a build folder of their own.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS=-DKIVO_SANITIZE=ON

# libFuzzer targets (fuzz/), built with clang in build-fuzz: each fuzzed for FUZZ_TIME seconds, failing
# on any crash; fuzz-corpus only replays the committed corpus (skipped without clang's libFuzzer).
FUZZ_TIME ?= 60
.PHONY: fuzz fuzz-corpus
fuzz:
	JOBS=$(JOBS) scripts/fuzz run $(FUZZ_TIME)

fuzz-corpus:
	@JOBS=$(JOBS) scripts/fuzz corpus

format:
	find app core platform server business adapters engine tools tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format -i

clean:
	rm -rf build build-asan
