#!/usr/bin/env bash
# Soak run: vorn-demo draws FRAMES frames of the sample through Mesa offscreen while its resident
# memory is sampled once a second.
#   scripts/soak.sh FRAMES BUILD_DIR
# The start figure is taken 5 s in (start-up done, the driver's caches filled), the end figure
# is the last sample before the program exits. Fails when the demo fails or its resident memory
# grew by more than SOAK_GROWTH_KB (default 4096) between the two. Writes BUILD_DIR/soak-report.txt.
set -uo pipefail
frames="$1"
build="$(cd "$2" && pwd)"
limit="${SOAK_GROWTH_KB:-4096}"
report="$build/soak-report.txt"
samples="$build/soak-rss.txt"
[[ -f "$build/sample/2.MES" ]] || { echo "soak: no sample in $build/sample" >&2; exit 1; }

cd "$build/sample"
SDL_VIDEODRIVER=offscreen "$build/vorn-demo" --frames "$frames" > "$build/soak.log" 2>&1 &
pid=$!
begin=$SECONDS
: > "$samples"
while kill -0 "$pid" 2> /dev/null; do
    rss="$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2> /dev/null)"
    [[ -n "$rss" ]] && echo "$((SECONDS - begin)) $rss" >> "$samples"
    sleep 1
done
wait "$pid"
status=$?
seconds=$((SECONDS - begin))

start="$(awk '$1 >= 5 { print $2; exit }' "$samples")"
end="$(tail -1 "$samples" | awk '{ print $2 }')"
peak="$(awk 'BEGIN { m = 0 } $2 > m { m = $2 } END { print m }' "$samples")"
start="${start:-$end}"
{
    echo "soak: $frames frames in ${seconds} s ($((frames / (seconds > 0 ? seconds : 1))) frames/s), exit $status"
    echo "soak: resident memory at 5 s ${start} kB, at the end ${end} kB, peak ${peak} kB," \
        "growth $((end - start)) kB (limit ${limit} kB)"
} | tee "$report"
[[ $status -eq 0 && $((end - start)) -le $limit ]]
