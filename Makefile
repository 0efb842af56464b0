# The two set-up commands:
#   make run   installs what building and running need, builds the product
#              (optimised, no sanitizers, no tests) in build/, stages the
#              program folder at build/stage/ and runs the panel
#   make test  installs what the tests need, builds with the sanitizers and
#              every test in build-test/ (its own staged folder:
#              build-test/stage/), builds the product in build/ for the
#              package test, and runs every test
# Installing: make install [PREFIX=/usr/local] [DESTDIR=...], make package (a .deb in build/).
# Benchmarks: make bench (a Release build in build-release/).
# Fuzzing: make fuzz [FUZZ_SECONDS=...] [FUZZ_TARGETS=...] (clang, in build-fuzz/).
# Formatting: make format (clang-format over the sources, .clang-format),
# make check-format (the same check, changing nothing).

BUILD      ?= build
TEST_BUILD ?= build-test
RELEASE    ?= build-release
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: run test install package bench configure build configure-test build-test

configure:
	@bash scripts/setup-deps.sh run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLANE_SANITIZE=OFF -DVORLANE_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-panel.sh $(BUILD)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@bash scripts/setup-deps.sh package
	@cd $(BUILD) && cpack -G DEB

# The test build's package test packages the product build (what users get),
# so make test builds both.
configure-test:
	@bash scripts/setup-deps.sh test
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANE_SANITIZE=ON -DVORLANE_TESTS=ON \
	  -DVORLANE_PRODUCT_BUILD=$(abspath $(BUILD)) >/dev/null

build-test: configure-test build
	@cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	@bash scripts/run-tests.sh $(TEST_BUILD)

bench:
	@bash scripts/setup-deps.sh bench
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF -DVORLANE_BENCH=ON >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@for b in $(RELEASE)/bench/bench_*; do [ -x "$$b" ] && "$$b" $(BENCH_ARGS) || exit 1; done

# Fuzzing (clang): make fuzz runs every libFuzzer target for FUZZ_SECONDS each,
# growing its corpus in fuzz/corpus/<target> from the checked-in regression
# inputs; crashes land in fuzz/artifacts/<target>. FUZZ_TARGETS picks targets.
FUZZ         ?= build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_TARGETS ?= ini descriptor png region drawtext

.PHONY: fuzz
fuzz:
	@bash scripts/setup-deps.sh fuzz
	@cmake -S . -B $(FUZZ) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVORLANE_FUZZ=ON -DVORLANE_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p fuzz/corpus/$$t fuzz/artifacts/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  VORLANE_PLATFORM=headless $(FUZZ)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=60 -max_len=8192 \
	    -artifact_prefix=fuzz/artifacts/$$t/ fuzz/corpus/$$t fuzz/regressions/$$t || exit 1; \
	done

.PHONY: format check-format
format:
	@bash scripts/setup-deps.sh format
	@bash scripts/check-format.sh --fix

check-format:
	@bash scripts/setup-deps.sh format
	@bash scripts/check-format.sh
