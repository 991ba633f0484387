#!/usr/bin/env bash
# Installs what is missing, builds with ASan+UBSan, and runs every test:
# unit and integration tests (CTest), browser tests (Node + Chromium), the Debian package
# (built and checked), and each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-npm
scripts/build.sh test

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 300

if compgen -G "tests/e2e/*.test.mjs" >/dev/null; then
  (cd tests/e2e && PHONARIA_BUILD="$PWD/../../build/test" node --test --test-concurrency=1 ./*.test.mjs)
fi

# The Debian package: built once from the tree, its files checked and its program run.
scripts/package.sh
tests/package/package_test.sh

scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
