#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build over its committed corpus, then searches for
# new inputs for a fixed time. New inputs go to a scratch folder, never into the
# committed corpus. Any crash, leak or sanitizer report fails the run; the output
# names the target and the input that found it.
#
#   tests/fuzz/run_fuzz.sh [build dir]       (default build/fuzz)
#   TP_FUZZ_SECONDS=60 tests/fuzz/run_fuzz.sh    seconds per target (default 5)
#   TP_FUZZ_ONLY=recv_loop_fuzz ...              one target only
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/fuzz}
seconds=${TP_FUZZ_SECONDS:-5}
corpus_root=$root/tests/fuzz/corpus
scratch=$build/fuzz-scratch
list=$build/fuzz_targets.txt

if [ ! -f "$list" ]; then
  echo "fuzz: no target list in $build (configure and build the fuzz preset first)" >&2
  exit 2
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || ls /usr/lib/llvm-14/bin/llvm-symbolizer 2>/dev/null || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer

failed=()
while read -r target; do
  [ -n "$target" ] || continue
  [ -z "${TP_FUZZ_ONLY:-}" ] || [ "$TP_FUZZ_ONLY" = "$target" ] || continue
  exe=$build/fuzz/$target
  corpus=$corpus_root/$target
  work=$scratch/$target
  rm -rf "$work"
  mkdir -p "$work/new" "$work/artifacts" "$corpus"
  log=$work/log.txt
  start=$(date +%s)
  # The first folder receives what the search finds; the committed corpus is read only.
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
         -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
         "$work/new" "$corpus" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  inputs=$(find "$corpus" -type f | wc -l)
  if [ $rc -eq 0 ]; then
    echo "fuzz: $target passed: $inputs inputs replayed, ${runs:-?} runs in $(( $(date +%s) - start )) s"
  else
    echo "fuzz: $target FAILED (exit $rc)"
    grep -E "ERROR: |SUMMARY: |runtime error|property does not hold|Test unit written to" "$log" | head -20 | sed 's/^/  /'
    for input in "$work"/artifacts/*; do
      [ -f "$input" ] && echo "  input: $input ($(stat -c %s "$input") bytes; replay: $exe $input)"
    done
    echo "  log: $log"
    failed+=("$target")
  fi
done <"$list"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: all targets passed"
