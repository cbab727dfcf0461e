# The two commands of the README:
#   make run    installs what is missing, builds gor and starts it here
#   make test   installs what is missing, builds gor and runs every test,
#               in a normal build and in one with AddressSanitizer and
#               UndefinedBehaviorSanitizer
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build build-sanitize deps deps-test clean

run: deps build
	./build/gor

test: deps-test
	cmake -S . -B build -DGOR_WERROR=ON
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-sanitize -DGOR_WERROR=ON -DGOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=abort_on_error=0 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

build:
	cmake -S . -B build
	cmake --build build -j $(JOBS) --target gor

deps:
	./tools/install-deps

deps-test:
	./tools/install-deps test

clean:
	rm -rf build build-sanitize
