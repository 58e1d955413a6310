BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
export CMAKE_FLAGS

.PHONY: all deps configure build test run bench bench-startup bench-webpage bench-webflood bench-instructions asan tsan clean format format-check

all: build

deps:
	@scripts/install-deps

# The build folder keeps the CMAKE_FLAGS it was last configured with.
FLAGS_STAMP = $(BUILD)/cmake-flags
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) && \
	printf '%s\n' "$$CMAKE_FLAGS" >$(FLAGS_STAMP)

$(BUILD)/build.ninja:
	@scripts/install-deps
	$(CONFIGURE)

# Other flags than the folder's configure it again. None change nothing: cmake keeps the values
# of earlier flags in its cache.
configure: $(BUILD)/build.ninja
	@if [ -n "$$CMAKE_FLAGS" ] && [ "$$CMAKE_FLAGS" != "$$(cat $(FLAGS_STAMP) 2>/dev/null)" ]; then \
		echo "$(BUILD) was configured with other flags: configuring it with $$CMAKE_FLAGS"; \
		$(CONFIGURE); \
	fi

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Tests of the real web engine (label display) need an X server: xvfb-run starts one. They are
# skipped, with a message, only where no X server can be started.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE display
	@if command -v xvfb-run >/dev/null 2>&1 && xvfb-run -a true 2>/dev/null; then \
		cd $(BUILD) && xvfb-run -a ctest --output-on-failure -j $(JOBS) -L display; \
	elif [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L display; \
	else \
		echo "make test: no X server can be started (xvfb-run missing or failing): display tests skipped" >&2; \
	fi
	@if ! git rev-parse --git-dir >/dev/null 2>&1; then echo "make test: not a git checkout: format-check skipped" >&2; \
	elif command -v clang-format >/dev/null 2>&1; then $(MAKE) --no-print-directory format-check; \
	else echo "make test: clang-format not installed (scripts/install-deps installs it)" >&2; exit 1; fi

# Every benchmark, each figure beside its floor: the Google Benchmark targets, start-up, a 30-day
# :advance, a 100,000-request session, one purchase through palisk against kivo-sandbox,
# instructions per request (where valgrind is installed) and one real web page (under xvfb-run
# where an X server can be started); minutes in all.
bench: build
	bench/run.py $(BUILD)

bench-startup: build
	bench/startup.py $(BUILD)

# The engine round trips under callgrind: instructions per request, floor and SDK, and their ratio.
bench-instructions: build
	bench/instructions.py $(BUILD)

# One real web page: time to its first message answered, memory of palisk and the web processes.
bench-webpage: build
	xvfb-run -a bench/webpage.py $(BUILD)

# A page flooding palisk with messages, then one huge message: palisk's memory before, during and
# after, and the backend requests (trace reports among them) with the largest one's size.
bench-webflood: build
	xvfb-run -a bench/webflood.py $(BUILD)

# The demo: kivo-sandbox in the background on the port the sample bundle's configuration names
# (its requests logged on standard error), palisk on the sample bundle with the demo session
# (engine lines on standard output), then the sandbox is stopped. With a display the session's web
# page is shown on WebKitGTK (under Xvfb: xvfb-run -a make run).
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
	sed 's|{BUNDLE}|$(abspath $(BUILD))/Demo.app|g' examples/demo-session.txt | \
	$(BUILD)/Demo.app/palisk --bundle $(BUILD)/Demo.app --home $(BUILD)/demo-home

# Address and undefined-behaviour sanitizers, in a build folder of their own; any report fails the
# test that made it (undefined behaviour is built not to recover).
asan:
	LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp $(LSAN_OPTIONS)" \
	UBSAN_OPTIONS="print_stacktrace=1 $(UBSAN_OPTIONS)" \
		$(MAKE) test BUILD=build-asan CMAKE_FLAGS=-DKIVO_SANITIZE=ON

# The thread sanitizer, in a build folder of its own; any report fails the test that made it.
tsan:
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" \
		$(MAKE) test BUILD=build-tsan CMAKE_FLAGS=-DKIVO_SANITIZE_THREAD=ON

# libFuzzer targets (fuzz/), built with clang in build-fuzz: each fuzzed for FUZZ_TIME seconds, failing
# on any crash; fuzz-corpus only replays the committed corpus (skipped without clang's libFuzzer).
FUZZ_TIME ?= 60
.PHONY: fuzz fuzz-corpus
fuzz:
	JOBS=$(JOBS) scripts/fuzz run $(FUZZ_TIME)

fuzz-corpus:
	@JOBS=$(JOBS) scripts/fuzz corpus

# Every C++ file git tracks, formatted by the root .clang-format; format-check fails on any drift.
FORMAT_FILES = git ls-files -z '*.cpp' '*.h'
format:
	$(FORMAT_FILES) | xargs -0 clang-format -i

format-check:
	@$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror && echo "format-check: clean"

clean:
	rm -rf build build-asan build-tsan build-fuzz
