# SPDX-License-Identifier: MIT
# Thin wrapper over CMake for those who have make; on a fresh system
# `sh run.sh` and `sh test.sh` install it first. Every target installs the
# Debian packages it needs that are missing (scripts/install-deps).
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
MAKEFLAGS += --no-print-directory
# New build folders use Ninja, which tells in one line that nothing needs
# rebuilding.
export CMAKE_GENERATOR ?= Ninja

# The second run of the suite, under AddressSanitizer and UBSan.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The threaded tests under ThreadSanitizer: parallel read and load, measuring
# on several threads, long work, the save and find that run in it. Qt is not
# built with the sanitizer, so what its own code does is not looked at
# (ignore_noninstrumented_modules), and our threads hand results over through
# the standard library, which it sees, so no report needs suppressing (and a
# suppressions file would have to be readable by the other user some tests
# run their children as, which a tree in root's home is not). The tests fork
# children that start threads, which the sanitizer refuses unless
# told (die_after_fork). The edits of the line index (tst_linestarts) run on
# one thread and take minutes under it, so they are left to the other runs.
# make test runs it after the ASan run: a few minutes on 15 cores, its own
# build included.
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= tst_parallelread|tst_loadinplace|tst_utf8$$|tst_widestline|tst_textlayout|tst_unitlayout|tst_longwork|tst_longcommands|tst_savecommand|tst_find|tst_utf8bar
TSAN_ENV = \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0

# make test has installed every tool the tests use, so a test that would
# skip for want of one fails instead.
TEST_ENV = CHARCODES_REQUIRE_TOOLS=1

# libFuzzer targets, built with clang; each runs for FUZZ_SECONDS.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = fuzz_decode fuzz_roundtrip fuzz_cp1251 fuzz_load fuzz_edits

# Where `make install` puts the program; DESTDIR stages it, for packaging.
PREFIX ?= /usr/local

# The steps run one after the other (cmake builds in parallel), so that no
# two package installs ever run at once.
.NOTPARALLEL:

.PHONY: all deps test-deps configure build program run test test-asan test-tsan bench fuzz install uninstall clean

all: build

deps:
	@sh scripts/install-deps build

test-deps:
	@sh scripts/install-deps build test

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone, without the tests and the benchmarks.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target charcodes

run: program
	@./$(BUILD)/charcodes

test: test-deps build
	cd $(BUILD) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)
	@$(MAKE) test-asan
	@$(MAKE) test-tsan

# Only the programs ctest runs are built here; the program and the
# benchmarks are left out.
test-asan: test-deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHARCODES_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target test_programs
	cd $(ASAN_BUILD) && $(TEST_ENV) $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

test-tsan: test-deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHARCODES_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_programs
	cd $(TSAN_BUILD) && $(TEST_ENV) $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

bench: build
	@sh scripts/install-deps bench
	bench/run $(BUILD)

fuzz:
	@sh scripts/install-deps build fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCHARCODES_SANITIZE=ON -DCHARCODES_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@for f in $(FUZZERS); do \
	  echo "== $$f, $(FUZZ_SECONDS) s"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/artifacts/$$f; \
	  $(SANITIZER_ENV) $(FUZZ_BUILD)/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$f/ \
	    $(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	cmake --build $(BUILD) --target uninstall

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
