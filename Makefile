# The house entry points: `make` builds everything, `make check` runs every test.
PREFIX ?= /usr/local
DESTDIR ?=
BUILD_DEPS := g++ cmake ninja-build libfmt-dev libgtest-dev libgmock-dev clang-format-19
# Every tracked C++ file but the generated tables.
FORMAT_FILES = git ls-files -z -- '*.cpp' '*.hpp' ':(exclude)platform/src/unicode_tables.cpp'

.PHONY: all deps build check sanitize sanitize-check install bench clean format format-check

all: build

deps:
	@missing=""; \
	for p in $(BUILD_DEPS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing build dependencies:$$missing (install them as root, or run make as root)"; exit 1; \
	  fi; \
	fi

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

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

bench: build
	cmake --build --preset default --target fenko_bench
	./build/bench/fenko_bench

format: deps
	$(FORMAT_FILES) | xargs -0 clang-format-19 -i

format-check: deps
	$(FORMAT_FILES) | xargs -0 clang-format-19 --dry-run -Werror

clean:
	rm -rf build build-sanitize
