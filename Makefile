# Thin wrapper around CMake. `make test` is what CI runs.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR     ?= OFF
JOBS       ?= $(shell nproc)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# The benchmarks are built by `make bench` alone, in its own directory;
# `make build` and `make test` leave them out.
BENCH      ?= OFF

.PHONY: all deps configure build test bench clean format demo install uninstall package package-check

all: build

deps:
	bash scripts/install-deps.sh

configure:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVIK_WERROR=$(WERROR) \
	  -DORVIK_BUILD_BENCH=$(BENCH)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Repeat runs, to show that the suite does not flake (best with the machine
# busy): the whole suite N times in a row, stopping at the first failing run;
# and the stress test of the job database reader STRESS_N times in each
# journal mode, stopping at its first failure.
N        ?= 20
STRESS_N ?= 50
STRESS_TEST := Modes/StressTest\.EveryWrittenEventArrivesOnceAndInOrder
.PHONY: test-repeat test-stress
test-repeat: deps
	$(MAKE) build
	cd $(BUILD) && for i in $$(seq $(N)); do \
	  echo "test-repeat: run $$i of $(N)"; \
	  ctest --output-on-failure -j $(JOBS) --timeout 300 || exit 1; \
	done

test-stress: deps
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target orvik_monitor_sources_tests
	cd $(BUILD) && for mode in Rollback WAL; do \
	  ctest --output-on-failure --timeout 300 --no-tests=error -R "^$(STRESS_TEST)/$$mode\$$" \
	    --repeat until-fail:$(STRESS_N) || exit 1; \
	done

# The program, its manual page, bash completion and README under PREFIX (and
# DESTDIR, when set). CMake lists what it installed in install_manifest.txt,
# which the package's staging install overwrites; a copy of it kept as
# $(INSTALLED) tells `make uninstall` exactly what to remove.
PREFIX    ?= /usr/local
INSTALLED  = $(BUILD)/installed-files.txt
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target orvik orvik_docs
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(INSTALLED)

uninstall:
	@test -f $(INSTALLED) || { echo "uninstall: nothing installed from $(BUILD)" >&2; exit 1; }
	xargs -r -d '\n' rm -f -- < $(INSTALLED)
	sed -n 's|/README.md$$||p' $(INSTALLED) | xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	rm -f $(INSTALLED)

# The Debian package $(BUILD)/orvik_<version>_<arch>.deb (only the program and
# its documents are built for it), and its check: control fields, contents,
# the unpacked program, the manual page, the completion and lintian.
VERSION = $(shell sed -nE 's/^project.orvik VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
DEB     = $(BUILD)/orvik_$(VERSION)_$(shell dpkg --print-architecture).deb
package: deps
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target orvik orvik_docs
	cd $(BUILD) && cpack -G DEB

package-check: package
	bash scripts/check-package.sh $(DEB) $(VERSION)

# Release build in its own directory; generated state homes are cached in
# $(BENCH_BUILD)/bench-data. IDLE_CPU_SECONDS shortens the idle measurement.
BENCH_BUILD ?= build-release
bench: deps
	$(MAKE) configure BUILD=$(BENCH_BUILD) BUILD_TYPE=Release BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target orvik orvik_bench orvik-demo-service
	bash bench/idle_cpu.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench $(BENCH_BUILD)/idle_cpu.txt
	IDLE_CPU_HOME=huge bash bench/idle_cpu.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench \
	  $(BENCH_BUILD)/idle_cpu_huge.txt
	IDLE_CPU_HOME=follow bash bench/idle_cpu.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench \
	  $(BENCH_BUILD)/idle_cpu_follow.txt
	IDLE_CPU_HOME=remote-endless bash bench/idle_cpu.sh $(BENCH_BUILD)/orvik \
	  $(BENCH_BUILD)/orvik_bench $(BENCH_BUILD)/idle_cpu_remote_endless.txt
	IDLE_CPU_HOME=remote-200k bash bench/idle_cpu.sh $(BENCH_BUILD)/orvik \
	  $(BENCH_BUILD)/orvik_bench $(BENCH_BUILD)/idle_cpu_remote_200k.txt
	bash bench/remote_count.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench \
	  $(BENCH_BUILD)/remote_count.txt
	IDLE_CPU_HOME=huge IDLE_CPU_SECONDS=30 IDLE_CPU_WINDOWS=10 bash bench/idle_cpu.sh \
	  $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench $(BENCH_BUILD)/idle_cpu_huge_windows.txt
	IDLE_CPU_HOME=jobs bash bench/idle_cpu.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench \
	  $(BENCH_BUILD)/idle_cpu_jobs.txt
	IDLE_CPU_HOME=jobs-writer bash bench/idle_cpu.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench \
	  $(BENCH_BUILD)/idle_cpu_jobs_writer.txt
	bash bench/demo_bytes.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik-demo-service \
	  $(BENCH_BUILD)/demo_bytes.txt
	DEMO_FOLLOW=1 bash bench/demo_bytes.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik-demo-service \
	  $(BENCH_BUILD)/demo_bytes_follow.txt
	bash bench/paste_cpu.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench $(BENCH_BUILD)/paste.txt
	IDLE_CPU_HOME=running-100 IDLE_CPU_BESIDE=running-100k bash bench/idle_cpu.sh \
	  $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench $(BENCH_BUILD)/idle_cpu_running.txt
	bash bench/demo_vs_htop.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik-demo-service \
	  $(BENCH_BUILD)/demo_vs_htop.txt
	$(BENCH_BUILD)/orvik_bench --idle-cpu-file=$(BENCH_BUILD)/idle_cpu.txt \
	  --idle-huge-cpu-file=$(BENCH_BUILD)/idle_cpu_huge.txt \
	  --idle-follow-cpu-file=$(BENCH_BUILD)/idle_cpu_follow.txt \
	  --idle-endless-remote-cpu-file=$(BENCH_BUILD)/idle_cpu_remote_endless.txt \
	  --idle-remote-shadows-cpu-file=$(BENCH_BUILD)/idle_cpu_remote_200k.txt \
	  --remote-count-file=$(BENCH_BUILD)/remote_count.txt \
	  --idle-huge-windows-file=$(BENCH_BUILD)/idle_cpu_huge_windows.txt \
	  --idle-jobs-cpu-file=$(BENCH_BUILD)/idle_cpu_jobs.txt \
	  --idle-jobs-writer-cpu-file=$(BENCH_BUILD)/idle_cpu_jobs_writer.txt \
	  --demo-bytes-file=$(BENCH_BUILD)/demo_bytes.txt \
	  --demo-follow-bytes-file=$(BENCH_BUILD)/demo_bytes_follow.txt \
	  --paste-file=$(BENCH_BUILD)/paste.txt \
	  --idle-running-cpu-file=$(BENCH_BUILD)/idle_cpu_running.txt \
	  --demo-vs-htop-file=$(BENCH_BUILD)/demo_vs_htop.txt \
	  --churn-soak-file=$(BENCH_BUILD)/churn_soak.txt

# The churn soak, half an hour (SOAK_MINUTES), too long for `make bench`:
# its figures land in $(BENCH_BUILD)/churn_soak.txt, which the next
# `make bench` shows in its table.
.PHONY: soak
soak: deps
	$(MAKE) configure BUILD=$(BENCH_BUILD) BUILD_TYPE=Release BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target orvik orvik_bench
	bash bench/churn_soak.sh $(BENCH_BUILD)/orvik $(BENCH_BUILD)/orvik_bench \
	  $(BENCH_BUILD)/churn_soak.txt
	$(BENCH_BUILD)/orvik_bench --benchmark_filter='^$$' \
	  --churn-soak-file=$(BENCH_BUILD)/churn_soak.txt

# The monitor over a live state home written by the demo job service; the
# service stops when the monitor does.
demo: deps
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target orvik orvik-demo-service
	bash scripts/demo.sh $(BUILD) $(BUILD)/demo-home

# Unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, and under
# ThreadSanitizer for the parts that share data between threads (the runtime,
# the Querier, the refresh chain). Only the test programs listed are built;
# ctest skips the placeholders of the others (e.g. the end-to-end tests).
# TSan defers signal handlers and now and then never runs one, so the pty
# tests, which drive the program with signals, run in the normal and ASan
# builds only.
SAN_TESTS  ?= orvik_base_tests orvik_json_tests orvik_config_tests orvik_state_tests \
              orvik_tui_tests orvik_monitor_records_tests orvik_monitor_series_tests \
              orvik_monitor_sources_tests orvik_monitor_model_tests orvik_monitor_view_tests \
              orvik_cli_tests
TSAN_TESTS ?= orvik_tui_tests orvik_state_tests orvik_monitor_sources_tests orvik_monitor_model_tests
# StressTest.EveryWrittenEventArrivesOnceAndInOrder needs each pass to read up
# to 3 x 5000 events within the 800 ms deadline; under a sanitizer a pass with
# a backlog never does, and every later pass comes back stale.
SAN_SKIP   := _NOT_BUILT$$|StressTest\.EveryWrittenEventArrivesOnceAndInOrder
SAN_CTEST  := ctest --output-on-failure -j $(JOBS) --timeout 300
SAN_CMAKE  := $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DORVIK_WERROR=$(WERROR) -DORVIK_BUILD_BENCH=OFF

.PHONY: test-asan test-tsan fuzz
test-asan: deps
	cmake -S . -B build-asan $(SAN_CMAKE) -DORVIK_SANITIZE=address,undefined
	cmake --build build-asan -j $(JOBS) --target $(SAN_TESTS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 $(SAN_CTEST) -E '$(SAN_SKIP)'

test-tsan: deps
	cmake -S . -B build-tsan $(SAN_CMAKE) -DORVIK_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	cd build-tsan && TSAN_OPTIONS=second_deadlock_stack=1 \
	  $(SAN_CTEST) -E '$(SAN_SKIP)|^PtyTest\.'

# libFuzzer targets (fuzz/), built with clang in build-fuzz, each run for
# FUZZ_SECONDS; crashes land in build-fuzz/fuzz-artifacts/.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DORVIK_BUILD_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all
	bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
