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

.PHONY: all deps build check sanitize sanitize-check fuzz-deps fuzz install bench clean format format-check house-check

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

# A test preset cannot say "one job per processor"; the command line can.
check: build
	ctest --preset default --parallel "$$(nproc)"

sanitize: deps
	@[ -f build-sanitize/build.ninja ] || cmake --preset sanitize
	cmake --build --preset sanitize

sanitize-check: sanitize
	ctest --preset sanitize --parallel "$$(nproc)"

# Every target for FUZZ_SECONDS, several at a time (tools/run_fuzz.sh); a
# finding fails the run, its reproducer left as build-fuzz/artifacts/NAME-*.
fuzz: deps fuzz-deps
	@[ -f build-fuzz/build.ninja ] || cmake --preset fuzz
	cmake --build --preset fuzz
	tools/run_fuzz.sh $(FUZZ_SECONDS) build-fuzz

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)" --strip

# Every benchmark of bench/ in turn; fails when any of them misses a goal.
bench: build
	cmake --build --preset default --target fenko_bench_all

format: deps
	$(FORMAT_FILES) | xargs -0 clang-format-19 -i

# The formatter, then the patterns the house keeps out.
format-check: deps house-check
	$(FORMAT_FILES) | xargs -0 clang-format-19 --dry-run -Werror

# The patterns the house keeps out (tools/house_check.sh), and the check's own test.
house-check:
	bash tools/house_check_test.sh
	bash tools/house_check.sh

clean:
	rm -rf build build-sanitize build-fuzz
