# The two commands of the README:
#   make run    installs what is missing, builds gor and starts it here
#   make test   installs what is missing, checks the layout of the C++
#               sources (make format-check), builds gor and runs every test,
#               in a normal build and in one with AddressSanitizer and
#               UndefinedBehaviorSanitizer, and last the fuzzers (make fuzz)
#   make fuzz   builds the fuzz targets of tools/fuzz with clang and runs each
#               for FUZZ_SECONDS (60 by default)
#   make bench  builds a Release gor and runs the benchmarks of bench/: the
#               build's gor and the installed one (cmake --install into
#               build-bench/root, stripped as the package has it) side by
#               side, and the page's in headless Chromium
#               (not part of make test)
#   make dos      builds GOR.EXE, the same program for MS-DOS: build/dos/GOR.EXE
#   make dos-run  builds GOR.EXE and starts it in DOSBox with code page 866
#                 (its report file is build/dos/GOR.REP)
#   make web      builds the page: the same program in WebAssembly, static
#                 files in build/web
#   make web-run  builds the page and serves it on 127.0.0.1 (WEB_PORT, 8080)
#   make format        lays out every tracked C++ source as .clang-format says
#   make format-check  fails when a tracked C++ source is laid out otherwise
#   make clean    removes every build folder the targets above make
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BENCH_ROUNDS ?= 7
WEB_PORT ?= 8080
# Every build folder made here: the normal build (with build/dos and
# build/web), the sanitizer build, the benchmarks', the fuzzers'
# (tools/fuzz/run) and the text setter's of tools/text-lines.
BUILD_DIRS = build build-sanitize build-bench build-fuzz build-numerology

.PHONY: run test fuzz bench build deps deps-test clean dos dos-run deps-dos web web-run deps-web format format-check \
	deps-format

run: deps build
	./build/gor

# The test command builds the tests, which need GoogleTest; a build that
# left them out (GoogleTest missing) fails it instead of passing with none.
test: deps-test
	./tools/check-format
	cmake -S . -B build -DGOR_WERROR=ON -DBUILD_TESTING=ON
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure --no-tests=error -j $(JOBS)
	cmake -S . -B build-sanitize -DGOR_WERROR=ON -DGOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=abort_on_error=0 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure --no-tests=error -j $(JOBS)
	$(MAKE) --no-print-directory fuzz

fuzz: deps-test
	./tools/fuzz/run

bench: deps-test
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGOR_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS) --target bench_all
	./build-bench/bench/inprocess_bench
	rm -rf build-bench/root
	DESTDIR=$(CURDIR)/build-bench/root cmake --install build-bench --prefix /usr --strip >/dev/null
	./build-bench/bench/pty_bench --installed ./build-bench/root/usr/bin/gor \
		./build-bench/gor ./build-bench/bench/reference $(BENCH_ROUNDS)
	$(MAKE) --no-print-directory web
	node bench/web_bench.mjs build/web $(BENCH_ROUNDS)

# Needs only what "make deps" installs: without GoogleTest the tests are
# left out of the build.
build:
	cmake -S . -B build
	cmake --build build -j $(JOBS) --target gor

dos: deps
	cmake -S . -B build
	cmake --build build -j $(JOBS) --target gor_dos

dos-run: deps-dos dos
	dosbox -conf platform/dos/dosbox.conf -c "mount c $(CURDIR)/build/dos" -c "c:" \
		-c "keyb ru 866" -c "GOR.EXE" -c "exit"

web: deps-web
	cmake -S . -B build
	cmake --build build -j $(JOBS) --target gor_web

web-run: web
	@echo "gor in a web browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl+C stops the server)"
	python3 -m http.server --bind 127.0.0.1 --directory build/web $(WEB_PORT)

# The layout needs clang-format alone.
format: deps-format
	./tools/check-format --fix

format-check: deps-format
	./tools/check-format

deps:
	./tools/install-deps

deps-test:
	./tools/install-deps test

deps-dos:
	./tools/install-deps dos

deps-web:
	./tools/install-deps web

deps-format:
	./tools/install-deps format

clean:
	rm -rf $(BUILD_DIRS)
