#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# Seeds are written afresh into BUILD_DIR/fuzz-seeds; each target grows its corpus in
# BUILD_DIR/fuzz-corpus/TARGET (kept between runs) and reads the kept crash inputs of
# fuzz/regressions/TARGET. A crash input lands in BUILD_DIR/fuzz-artifacts. The executions of each
# target go to BUILD_DIR/fuzz-report.txt. Fails when any target finds a problem.
set -uo pipefail
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(tga knx mes scene)
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$build/fuzz-seeds"
"$build/vorn-fuzz-seeds" "$build/fuzz-seeds" || exit 1
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
report="$build/fuzz-report.txt"
printf '%-8s %10s %12s %8s  %s\n' target seconds executions corpus result > "$report"

failed=0
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    inputs=("$corpus" "$build/fuzz-seeds/$target")
    [[ -d "$here/regressions/$target" ]] && inputs+=("$here/regressions/$target")
    log="$build/fuzz-logs/$target.log"
    echo "fuzz: $target for ${seconds}s"
    # Leaks count as findings; one input may take at most 10 s and 2 GB.
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/vorn-fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "${inputs[@]}" > "$log" 2>&1
    status=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    units="$(ls "$corpus" | wc -l)"
    result=ok
    if [[ $status -ne 0 ]]; then
        result="FAILED (exit $status; see $log)"
        failed=1
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*check failed|artifact_prefix|Test unit written)' "$log" | head -20
    fi
    printf '%-8s %10s %12s %8s  %s\n' "$target" "$seconds" "${runs:-?}" "$units" "$result" \
        >> "$report"
done
cat "$report"
exit $failed
