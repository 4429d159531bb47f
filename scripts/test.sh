#!/usr/bin/env bash
# Runs every test: native unit tests (sanitizers), the static checks of the 32-bit
# deliverables, and the Wine tests of the x86_64 build. Sets the machine up first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh

jobs=$(nproc)
status=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest, keeping its closing line for the overall count (pipefail passes on
# ctest's own result).
run_ctest() {
  ctest "$@" 2>&1 | tee -a "$summary"
}

step() { echo; echo "=== $*"; }

step "native: portable core, unit tests"
cmake --preset native >/dev/null
cmake --build build/native -j"$jobs"
run_ctest --preset native -j"$jobs" || status=1

step "fuzz: portable cores under libFuzzer (TP_FUZZ_SECONDS per target, default 5)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
bash tests/fuzz/run_fuzz.sh build/fuzz || status=1

step "win32: deliverables, static checks"
cmake --preset win32 >/dev/null
cmake --build build/win32 -j"$jobs"
run_ctest --preset win32 || status=1

step "win64: the same sources under Wine"
cmake --preset win64 >/dev/null
cmake --build build/win64 -j"$jobs"
source scripts/wine-env.sh
export TP_HEADLESS=${TP_HEADLESS:-1}
trap 'tp_wine_down; rm -f "$summary"' EXIT
tp_wine_up "$root/build/win64"
run_ctest --preset win64 || status=1

# One closing line over the three test runs.
read -r total failed < <(awk '/tests passed, [0-9]+ tests failed out of/ {f += $4; t += $NF} END {print t+0, f+0}' "$summary")
echo
if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
echo "tests: $((total - failed)) passed, $failed failed"
exit $status
