# Tamblin: the commands a person types. CMake does the building.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps configure build test check-asan check-tsan run bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their
# own; kept out of `make test` so that CI's run stays one build long.
check-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTAMBLIN_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The toolkit's error state, the bridge's page runs and the tool's parallel batch under
# ThreadSanitizer, without the windows. The tool's tests run the instrumented program, so
# a race inside the engine, the readers or the writers fails them too.
TSAN_TESTS := tests/toolkit/toolkit_tests tests/bridge/tamblin_bridge_tests \
              tests/bridge/tamblin_bridge_engine_tests tests/cli/cli_parts_tests \
              tests/cli/cli_tool_tests

check-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTAMBLIN_TSAN=ON -DTAMBLIN_WITH_QT=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(notdir $(TSAN_TESTS)) tamblin-cli
	cd $(TSAN_BUILD) && for t in $(TSAN_TESTS); do TSAN_OPTIONS=halt_on_error=1 ./$$t || exit 1; done

run: build
	@scripts/run-viewer $(BUILD)

bench:
	@scripts/install-deps --bench
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DTAMBLIN_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) --target run-bench

fuzz:
	@scripts/install-deps --fuzz
	cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAMBLIN_FUZZ=ON -DTAMBLIN_WITH_QT=OFF
	cmake --build build-fuzz -j $(JOBS)
	cmake --build build-fuzz --target run-fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz
