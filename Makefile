# The house entry points: `make` builds everything, `make check` runs every test.
PREFIX ?= /usr/local
DESTDIR ?=
# strace is run by tests, which fail (never skip) without it.
BUILD_DEPS := g++ cmake ninja-build libfmt-dev libgtest-dev libgmock-dev libcrypt-dev libre2-dev clang-format-19 strace
FUZZ_DEPS := clang-19 libfuzzer-19-dev
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
# Every tracked C++ file but the generated tables.
FORMAT_FILES = git ls-files -z -- '*.cpp' '*.hpp' ':(exclude)platform/src/unicode_tables.cpp'

.PHONY: all deps build check sanitize sanitize-check fuzz-deps fuzz install bench clean format format-check

all: build

# $(call install_missing,PACKAGES): as root, installs those of the Debian
# packages that are missing; otherwise (or without apt-get) lists them and fails.
define install_missing
@missing=""; \
for p in $(1); do \
  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
done; \
if [ -n "$$missing" ]; then \
  if ! command -v apt-get >/dev/null 2>&1; then \
    echo "missing build dependencies:$$missing (no apt-get here: install them with the system's package manager)"; exit 1; \
  elif [ "$$(id -u)" = 0 ]; then \
    echo "installing:$$missing"; \
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
  else \
    echo "missing build dependencies:$$missing (install them as root, or run make as root)"; exit 1; \
  fi; \
fi
endef

deps:
	$(call install_missing,$(BUILD_DEPS))

fuzz-deps:
	$(call install_missing,$(FUZZ_DEPS))

build: deps
	@[ -f build/build.ninja ] || cmake --preset default
	cmake --build --preset default

check: build
	ctest --preset default

sanitize: deps
	@[ -f build-sanitize/build.ninja ] || cmake --preset sanitize
	cmake --build --preset sanitize

sanitize-check: sanitize
	ctest --preset sanitize

# Each target runs on a fresh copy of its seeds in build-fuzz/corpus; a finding
# stops here, its reproducer left as build-fuzz/artifacts/NAME-*.
fuzz: deps fuzz-deps
	@[ -f build-fuzz/build.ninja ] || cmake --preset fuzz
	cmake --build --preset fuzz
	@mkdir -p build-fuzz/artifacts build-fuzz/logs; \
	for src in fuzz/*_fuzz.cpp; do \
	  name=$$(basename $$src _fuzz.cpp); \
	  rm -rf build-fuzz/corpus/$$name; mkdir -p build-fuzz/corpus/$$name; \
	  if [ -d fuzz/corpus/$$name ]; then cp -R fuzz/corpus/$$name/. build-fuzz/corpus/$$name/; fi; \
	  log=build-fuzz/logs/$$name.log; \
	  echo "fuzz $$name: $(FUZZ_SECONDS) s"; \
	  if ! ./build-fuzz/fuzz/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=512 \
	         -artifact_prefix=build-fuzz/artifacts/$$name- build-fuzz/corpus/$$name >$$log 2>&1; then \
	    tail -n 60 $$log; echo "fuzz $$name: finding, see $$log and build-fuzz/artifacts/"; exit 1; \
	  fi; \
	  grep -E '^Done [0-9]+ runs' $$log | sed "s/^/fuzz $$name: /"; \
	done

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)" --strip

bench: build
	cmake --build --preset default --target fenko_bench fenko_bench_mkfs_bfs fenko_bench_text_filters
	./build/bench/fenko_bench
	./build/bench/fenko_bench_mkfs_bfs
	./build/bench/fenko_bench_text_filters

format: deps
	$(FORMAT_FILES) | xargs -0 clang-format-19 -i

format-check: deps
	$(FORMAT_FILES) | xargs -0 clang-format-19 --dry-run -Werror

clean:
	rm -rf build build-sanitize build-fuzz
