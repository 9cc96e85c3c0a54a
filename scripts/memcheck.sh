#!/usr/bin/env bash
# Memory checks of vorn-demo on the sample through Mesa offscreen:
#   scripts/memcheck.sh FRAMES BUILD_DIR LSAN_BUILD_DIR
# 1. valgrind memcheck on BUILD_DIR/vorn-demo: any invalid access, use of uninitialised memory or
#    leak (definite, indirect or possible) fails, apart from the system libraries' own allocations
#    named in scripts/valgrind.supp.
# 2. LSAN_BUILD_DIR/vorn-demo, built with LeakSanitizer: any leak fails, apart from
#    scripts/lsan.supp.
# Both run in BUILD_DIR/sample; logs and a summary go to BUILD_DIR/memcheck-*.
set -uo pipefail
frames="$1"
build="$(cd "$2" && pwd)"
lsan_build="$(cd "$3" && pwd)"
scripts="$(cd "$(dirname "$0")" && pwd)"
sample="$build/sample"
report="$build/memcheck-report.txt"
export SDL_VIDEODRIVER=offscreen
# One rasteriser thread: the same pictures, and much less time under valgrind.
export LP_NUM_THREADS=0

[[ -f "$sample/2.MES" ]] || { echo "memcheck: no sample in $sample" >&2; exit 1; }
failed=0
: > "$report"

# The driver and SDL unload Mesa's libraries before the process ends; keep-debuginfo names the
# frames of a leak inside them all the same.
log="$build/memcheck-valgrind.log"
start=$SECONDS
(cd "$sample" && valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    --keep-debuginfo=yes --num-callers=40 \
    --suppressions="$scripts/valgrind.supp" \
    "$build/vorn-demo" --frames "$frames") > "$log" 2>&1
status=$?
summary="$(grep -E 'ERROR SUMMARY' "$log" | sed 's/^==[0-9]*== //')"
leaks="$(grep -E '(definitely|indirectly|possibly) lost:' "$log" | sed 's/^==[0-9]*== *//' |
    paste -sd ';' -)"
echo "valgrind memcheck, $frames frames, $((SECONDS - start)) s: exit $status; $summary; $leaks" \
    >> "$report"
if [[ $status -ne 0 ]]; then
    failed=1
    grep -E '^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|[0-9,]+ .*(lost|blocks))' \
        "$log" | head -20
fi

# LeakSanitizer cannot name frames in a library that is no longer loaded, so Mesa's libraries
# are loaded up front and stay loaded; its state is then still reachable at exit.
preload=""
libdir="$(ldconfig -p | sed -n 's/.*libEGL_mesa\.so\.0 .*=> \(.*\)\/libEGL_mesa\.so\.0$/\1/p' | head -1)"
for lib in "$libdir/libEGL_mesa.so.0" "$libdir/libglapi.so.0" "$libdir/dri/swrast_dri.so"; do
    [[ -n "$libdir" && -f "$lib" ]] && preload="$preload $lib"
done
log="$build/memcheck-lsan.log"
start=$SECONDS
(cd "$sample" && LD_PRELOAD="${preload# }" \
    LSAN_OPTIONS="suppressions=$scripts/lsan.supp:print_suppressions=1:exitcode=23" \
    "$lsan_build/vorn-demo" --frames "$frames") > "$log" 2>&1
status=$?
summary="$(grep -E '^SUMMARY: LeakSanitizer' "$log" || echo 'no leaks')"
suppressed="$(awk '/Suppressions used:/ { on = 1; next }
    on && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ { print $3 " (" $2 " bytes)" }' "$log" |
    paste -sd ',' -)"
echo "LeakSanitizer, $frames frames, $((SECONDS - start)) s: exit $status; $summary;" \
    "suppressed: ${suppressed:-none}" >> "$report"
if [[ $status -ne 0 ]]; then
    failed=1
    grep -E -A6 '^(Direct|Indirect) leak' "$log" | head -40
fi

cat "$report"
exit $failed
