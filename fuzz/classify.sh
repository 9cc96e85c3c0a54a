#!/usr/bin/env bash
# fuzz/classify.sh LOG: prints "importer" when the first report in a fuzz target's log was raised
# inside the Open Asset Import Library, otherwise "ours". Frames are read from the top; the first
# that lies in the importer's library or at a source line of this repository decides (the
# sanitizers, the fuzzer and the system libraries are passed over). No such frame: "ours".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
awk -v root="$root/" '
    /^==[0-9]+== ?ERROR|ALARM: working on the last Unit|check failed|Sanitizer: CHECK failed|runtime error:/ { seen = 1 }
    seen && /^ *#[0-9]+ 0x/ {
        if ($0 ~ /libassimp\.so/) { print "importer"; found = 1; exit }
        if (index($0, " " root) > 0 && $0 ~ /:[0-9]+(:[0-9]+)? *$/) { print "ours"; found = 1; exit }
    }
    END { if (!found) print "ours" }
' "$1"
