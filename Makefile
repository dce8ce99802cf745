# lstinst: `make` builds both builds, `make demo` runs the bundled example,
# `make check` builds everything and runs every test.
JOBS ?= $(shell nproc)
NATIVE := build/native
WIN32 := build/win32
ASAN := build/asan
CMAKE_CONFIG := -DCMAKE_BUILD_TYPE=RelWithDebInfo

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all native win32 asan demo check style deps bench fuzz coverage clean dist install deb

all: native win32

deps:
	@scripts/install-deps.sh

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) $(CMAKE_CONFIG)

$(WIN32)/CMakeCache.txt:
	cmake -S . -B $(WIN32) $(CMAKE_CONFIG) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DLSTINST_SANITIZE=ON

# Under a make -j (make check builds the three builds at once), each build
# takes its jobs from that make's pool (the recipes marked + get it), so
# JOBS jobs run in all; on its own, a build runs JOBS jobs.
BUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))

native: $(NATIVE)/CMakeCache.txt
	+cmake --build $(NATIVE) $(BUILD_JOBS)

# The Windows build needs mingw-w64; without it, say how to get it.
win32:
	@if command -v i686-w64-mingw32-g++-posix >/dev/null; then \
	  $(MAKE) --no-print-directory $(WIN32)/CMakeCache.txt && cmake --build $(WIN32) $(BUILD_JOBS); \
	else \
	  echo "Skipping the Windows build: mingw-w64 is missing (install with: sudo scripts/install-deps.sh)"; \
	fi

asan: $(ASAN)/CMakeCache.txt
	+cmake --build $(ASAN) $(BUILD_JOBS)

# The demo builds quietly: one line, the build's output kept in a log.
demo: deps
	@mkdir -p $(NATIVE)
	@printf 'Building the native program (log: $(NATIVE)/demo-build.log) ... '
	@if $(MAKE) --no-print-directory native >$(NATIVE)/demo-build.log 2>&1; then echo done; \
	else echo failed; tail -n 30 $(NATIVE)/demo-build.log; exit 1; fi
	@demo/run-demo $(NATIVE)

style:
	scripts/check-style

# The three builds' tests at once, each line after its build's name
# (scripts/check-builds); the Windows build's only where it was built.
check: deps style
	@$(MAKE) --no-print-directory -j $(JOBS) native win32 asan
	@scripts/check-builds $(JOBS) $(NATIVE) $(ASAN) $$(test -f $(WIN32)/CTestTestfile.cmake && echo $(WIN32))

# The scaling benchmark takes LSTINST_BENCH_SIZES (entry counts) and
# LSTINST_BENCH_WINE=0 (no Windows build under Wine) from the environment;
# lstcheck's against the install, LSTCHECK_BENCH_ENTRIES (default 100000).
bench: native win32
	cmake --build $(NATIVE) --target bench_expand
	bench/scaling_bench.py $(NATIVE)/bin $(WIN32)/bin $(NATIVE)/scaling-work
	cmake --build $(NATIVE) --target bench_pack
	bench/lstcheck_bench.py $(NATIVE)/bin $(NATIVE)/lstcheck-bench-work
	tests/lstcheck/differential.py --build-dir $(NATIVE) --cases 2000 --seed 1616

# The native tests with clang's source-based coverage, in build/coverage:
# lines and branches per folder, the core's last (scripts/coverage).
coverage: deps
	scripts/coverage build/coverage $(JOBS)

fuzz:
	tests/fuzz/run-fuzzers $(FUZZ_SECONDS)

# The programs as they ship, stripped: dist/win32 (LSTINST.EXE,
# ZADIVEVU.DLL, LSTCHECK.EXE; needs mingw-w64) and dist/native (the native
# tools and the native ZADIVEVU.DLL).
dist: native win32
	rm -rf dist/win32 dist/native
	mkdir -p dist/win32 dist/native
	@if [ -f $(WIN32)/bin/LSTINST.EXE ]; then \
	  for f in LSTINST.EXE ZADIVEVU.DLL LSTCHECK.EXE; do \
	    i686-w64-mingw32-strip -o dist/win32/$$f $(WIN32)/bin/$$f || exit 1; \
	  done; \
	else echo "dist: no Windows build, dist/win32 stays empty"; fi
	for f in lstinst lstpack lstcheck mkpe ZADIVEVU.DLL; do \
	  strip -o dist/native/$$f $(NATIVE)/bin/$$f || exit 1; \
	done
	@ls -l dist/win32 dist/native

# make install [PREFIX=/usr/local] [DESTDIR=...]: bin/, lib/lstinst/,
# share/lstinst/win32/ and share/man/man1/ (cmake/install.cmake).
install: dist
	cmake -DLSTINST_WIN32_DIST=$(CURDIR)/dist/win32 $(NATIVE)
	DESTDIR=$(DESTDIR) cmake --install $(NATIVE) --prefix $(PREFIX) --strip

# make deb: dist/lstinst_VERSION_ARCH.deb, built with CPack.
deb: dist
	cmake -DLSTINST_WIN32_DIST=$(CURDIR)/dist/win32 $(NATIVE)
	cmake --build $(NATIVE) -j $(JOBS)
	rm -rf $(NATIVE)/package
	cd $(NATIVE) && cpack -G DEB -B $(CURDIR)/$(NATIVE)/package
	cp $(NATIVE)/package/lstinst_*.deb dist/
	@ls -l dist/*.deb

clean:
	rm -rf build dist
