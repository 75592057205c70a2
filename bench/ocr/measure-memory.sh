#!/usr/bin/env bash
# Peak memory (maximum resident set size) of Glyphon64 on documents of
# different lengths, to see that it does not grow with the page count.
#
#   bash bench/ocr/measure-memory.sh [--gray "10 60"] [--bw "20 300"] [--pdfa YES|NO] [--work DIR]
#
# Makes the documents with scan_maker (see run-benchmark.sh), runs
# build/bin/Glyphon64 on each (default settings, PDFA=YES) under
# /usr/bin/time -v and prints pages, seconds and peak RSS in MiB. Run it by
# hand on an otherwise idle machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
gray_counts="10 60"
bw_counts="20 300"
pdfa=YES
work=""
while (($#)); do
    case "$1" in
    --gray) gray_counts=$2; shift 2 ;;
    --bw) bw_counts=$2; shift 2 ;;
    --pdfa) pdfa=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z "$work" ]]; then
    work=$(mktemp -d /tmp/glyphon-memory-XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/out" "$work/tmp/ScandorCache"
chmod 700 "$work/tmp/ScandorCache"

cmake -S "$root/bench/ocr" -B "$root/build-bench" >/dev/null
cmake --build "$root/build-bench" >/dev/null
maker="$root/build-bench/scan_maker"
glyphon="$root/build/bin/Glyphon64"
[[ -x "$glyphon" ]] || { echo "build Glyphon64 first (build/bin/Glyphon64)" >&2; exit 2; }

printf '%-5s %6s %9s %14s\n' kind pages seconds "peak RSS MiB"
measure() { # kind pages
    local kind=$1 pages=$2 docs="$work/docs-$1-$2"
    mkdir -p "$docs"
    [[ -e "$docs/$kind.tif" ]] || "$maker" make "$docs" "$pages" "$kind" >/dev/null
    local cache="$work/tmp/ScandorCache"
    cp "$docs/$kind.tif" "$cache/$kind.tif"
    cp "$docs/$kind.DAT" "$cache/$kind.DAT"
    rm -f "$work/out/$kind-$pages.pdf"
    local start end
    start=$(date +%s.%N)
    TMPDIR="$work/tmp" /usr/bin/time -v -o "$work/time.txt" "$glyphon" "Source=$cache/$kind.tif" \
        "Dest=$work/out/$kind-$pages.pdf" "Info=$cache/$kind.DAT" "PDFA=$pdfa" \
        PID=GLYPHON-MEMORY-000001 "I=$$" </dev/null >/dev/null 2>&1 || {
        echo "Glyphon64 failed on $kind/$pages; its log:" >&2
        cat "$cache/Glyphon64.log" >&2
        exit 1
    }
    end=$(date +%s.%N)
    local kib
    kib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
    printf '%-5s %6d %9.1f %14.1f\n' "$kind" "$pages" "$(awk "BEGIN { print $end - $start }")" \
        "$(awk "BEGIN { print $kib / 1024 }")"
}
for n in $gray_counts; do measure gray "$n"; done
for n in $bw_counts; do measure bw "$n"; done
