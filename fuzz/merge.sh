#!/usr/bin/env bash
# Keeps what long runs learnt: fuzz/merge.sh BUILD_DIR [TARGET...] merges each target's corpus
# grown in BUILD_DIR/fuzz-corpus/TARGET into the repository's fuzz/corpus/TARGET with libFuzzer's
# -merge=1, keeping only the inputs that add coverage beyond the seeds (which are written at run
# time) and no input over MERGE_MAX_BYTES (default 65536). Commit the result.
set -uo pipefail
build="$(cd "$1" && pwd)"
shift
targets=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/targets.sh"
[[ ${#targets[@]} -gt 0 ]] || read -ra targets <<< "$(fuzz_targets "$build")"
maxBytes="${MERGE_MAX_BYTES:-65536}"

rm -rf "$build/fuzz-seeds"
"$build/vorn-fuzz-seeds" "$build/fuzz-seeds" || exit 1
for target in "${targets[@]}"; do
    kept="$here/corpus/$target"
    grown="$build/fuzz-corpus/$target"
    work="$build/fuzz-merge/$target"
    rm -rf "$work"
    mkdir -p "$work/out" "$work/in" "$kept" "$grown"
    # The seeds go into the output first, so that what they cover is known and not kept again.
    cp "$build/fuzz-seeds/$target"/* "$work/out/"
    find "$kept" "$grown" -maxdepth 1 -type f -size -"$((maxBytes + 1))"c -exec cp {} "$work/in/" \;
    ASAN_OPTIONS=detect_leaks=0 VORN_FUZZ_READER="$(fuzz_reader "$target")" \
        "$build/$(fuzz_binary "$target")" -merge=1 -timeout=10 -rss_limit_mb=2048 \
        -max_len="$maxBytes" "$work/out" "$work/in" > "$build/fuzz-logs/merge-$target.log" 2>&1 ||
        { echo "merge: $target failed; see $build/fuzz-logs/merge-$target.log"; exit 1; }
    for seed in "$build/fuzz-seeds/$target"/*; do
        rm -f "$work/out/$(basename "$seed")"
    done
    rm -rf "$kept"
    mkdir -p "$kept"
    cp "$work/out"/* "$kept/" 2>/dev/null
    echo "merge: $target keeps $(ls "$kept" | wc -l) inputs, $(du -sk "$kept" | cut -f1) KiB"
done
