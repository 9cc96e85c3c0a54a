#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# Seeds are written afresh into BUILD_DIR/fuzz-seeds; each target grows its corpus in
# BUILD_DIR/fuzz-corpus/TARGET (kept between runs) and also reads the corpus kept in the repository
# (fuzz/corpus/TARGET, read only; fuzz/merge.sh adds to it) and the kept crash inputs of
# fuzz/regressions/TARGET. A crash input lands in BUILD_DIR/fuzz-artifacts. The executions of each
# target go to BUILD_DIR/fuzz-report.txt. Fails when any target finds a problem in our code.
#
# The targets are tga, knx, mes, scene, convert and read-EXT for each of the converter's own
# readers (fuzz/targets.sh).
#
# The convert target drives the system's Open Asset Import Library, which is not instrumented: a
# crash, timeout or memory blow-up whose first frame of our own is inside it is an importer finding
# (listed in the report and in BUILD_DIR/fuzz-importer-findings.txt, with its input), and the
# target carries on for the rest of its time. Leaks inside it are suppressed (fuzz/importer.supp).
set -uo pipefail
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
targets=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/targets.sh"
[[ ${#targets[@]} -gt 0 ]] || read -ra targets <<< "$(fuzz_targets "$build")"

rm -rf "$build/fuzz-seeds"
"$build/vorn-fuzz-seeds" "$build/fuzz-seeds" || exit 1
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
report="$build/fuzz-report.txt"
findings="$build/fuzz-importer-findings.txt"
: > "$findings"
printf '%-8s %10s %12s %8s  %s\n' target seconds executions corpus result > "$report"

failed=0
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    inputs=("$corpus" "$build/fuzz-seeds/$target")
    for kept in "$here/corpus/$target" "$here/regressions/$target"; do
        [[ -d "$kept" ]] && inputs+=("$kept")
    done
    log="$build/fuzz-logs/$target.log"
    echo "fuzz: $target for ${seconds}s"
    # Leaks count as findings; one input may take at most 10 s and 2 GB.
    leaks=""
    [[ $target == convert ]] && leaks="suppressions=$here/importer.supp"
    start=$SECONDS
    runs=0
    result=ok
    importer=0
    : > "$log"
    while :; do
        left=$((seconds - (SECONDS - start)))
        [[ $left -ge 1 ]] || break
        ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="$leaks" UBSAN_OPTIONS=print_stacktrace=1 \
            VORN_FUZZ_READER="$(fuzz_reader "$target")" \
            "$build/$(fuzz_binary "$target")" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
            "${inputs[@]}" > "$log.part" 2>&1
        status=$?
        cat "$log.part" >> "$log"
        part="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log.part" | tail -1)"
        runs=$((runs + ${part:-0}))
        [[ $status -eq 0 ]] && break
        unit="$(sed -n 's/.*Test unit written to //p' "$log.part" | tail -1)"
        if [[ $target == convert && -n $unit && $(bash "$here/classify.sh" "$log.part") == importer ]]; then
            # Inside the importer: noted, and the target goes on; a run that keeps ending
            # at once stops after 20 of them.
            kind="$(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z -]+|ERROR: libFuzzer: [a-z -]+|Sanitizer: CHECK failed|ALARM|out-of-memory' "$log.part")"
            echo "$unit: ${kind:-crash}" >> "$findings"
            importer=$((importer + 1))
            [[ $importer -lt 20 ]] && continue
            break
        fi
        result="FAILED (exit $status; see $log)"
        failed=1
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*check failed|artifact_prefix|Test unit written)' \
            "$log.part" | head -20
        break
    done
    rm -f "$log.part"
    [[ $importer -gt 0 && $result == ok ]] && result="ok, $importer importer findings"
    units="$(ls "$corpus" | wc -l)"
    printf '%-8s %10s %12s %8s  %s\n' "$target" "$seconds" "$runs" "$units" "$result" >> "$report"
done
cat "$report"
[[ -s $findings ]] && { echo "importer findings (fuzz/importer-findings.md):"; cat "$findings"; }
exit $failed
