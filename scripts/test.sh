#!/usr/bin/env bash
# Installs what is missing, builds with ASan+UBSan, and runs every test:
# unit and integration tests (CTest), browser tests (Node + Chromium), the Debian package
# (built and checked), and each fuzz target briefly.
#
# The package and the fuzz targets are built (and the fuzz targets run) in the background, at a
# low priority, while the unit and browser tests run: those mostly wait on the simulated line
# and the browser, and take the processor first whenever they need it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-npm
scripts/build.sh test

mkdir -p build
background_log=build/background.log
setsid nice -n 15 bash -c 'scripts/package.sh && scripts/fuzz.sh "$1"' _ "${FUZZ_SECONDS:-20}" >"$background_log" 2>&1 &
background=$!
# Whatever fails first, the background work does not outlive the run.
trap 'kill -- -$background 2>/dev/null || true' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 300

if compgen -G "tests/e2e/*.test.mjs" >/dev/null; then
  (cd tests/e2e && PHONARIA_BUILD="$PWD/../../build/test" node --test --test-concurrency=1 ./*.test.mjs)
fi

# The Debian package (built from the tree), its files checked and its program run; the fuzz
# targets' results.
status=0
wait "$background" || status=$?
trap - EXIT
cat "$background_log"
[ "$status" = 0 ] || { echo "test: building the package or running the fuzz targets failed" >&2; exit 1; }
tests/package/package_test.sh
