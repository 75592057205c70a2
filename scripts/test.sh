#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a normal
# build and in an address+undefined sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900
    # The fault sweep's summary, which ctest keeps to itself when it passes.
    grep -h "fault points tried" "$dir/Testing/Temporary/LastTest.log" || true
}

echo "== normal build =="
run_suite build
echo "== sanitizer build (address, undefined) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DSCANDOR_SANITIZE=ON
