# The fuzz targets, for fuzz/run.sh and fuzz/merge.sh (sourced): each target's binary and the
# own reader it is given. A target read-EXT is vorn-fuzz-read given the own reader of .EXT
# (VORN_FUZZ_READER); there is one for each row of OwnReaders(), as vorn-fuzz-seeds lists them.

# fuzz_targets BUILD: every target's name, on one line.
fuzz_targets() {
    echo tga knx mes scene convert $("$1/vorn-fuzz-seeds" --own-readers)
}

# fuzz_binary TARGET: the binary's file name in the build folder.
fuzz_binary() {
    case $1 in
    read-*) echo vorn-fuzz-read ;;
    *) echo "vorn-fuzz-$1" ;;
    esac
}

# fuzz_reader TARGET: the own reader's extension without its dot, empty for other targets.
fuzz_reader() {
    case $1 in
    read-*) echo "${1#read-}" ;;
    esac
}
