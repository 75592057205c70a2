#!/usr/bin/env bash
# A heavy day with the real Glyphon64: a backlog of documents dropped into
# task A at once and, a while later, one document into the quiet task B.
# Prints
#   without OCR   documents that reached the destination without their
#                 searchable text (a failed job, "Original kopiert"): must be 0
#   B's wait      seconds from B's drop until its searchable PDF appeared,
#                 beside one document's own OCR time (measured alone first)
#   pages/min     over the whole backlog, beside Tesseract's own program on
#                 the same pages (one process per core), and their ratio
#   peak memory   of the runner and all OCR programs together (RSS sampled
#                 every 0.2 s) and the peak size of the cache folder: both
#                 bounded by the number of programs, not by the backlog
#
#   bash bench/runners/run-bulk.sh [--docs 200] [--pages 5] [--quiet-after 30] [--cap 0] [--keep]
#
# The documents alternate between 1-bit and gray scans (bench/ocr's
# scan_maker). Run it by hand on an otherwise idle machine; 200 documents of
# 5 pages take about an hour on two cores. Needs tesseract-ocr for the floor.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
docs=200
pages=5
quiet_after=30
cap=0
keep=0
while (($#)); do
    case "$1" in
    --docs) docs=$2; shift 2 ;;
    --pages) pages=$2; shift 2 ;;
    --quiet-after) quiet_after=$2; shift 2 ;;
    --cap) cap=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
source "$root/bench/ocr/common.sh"
refuse_busy_machine
work=$(mktemp -d /tmp/scandor-bulk-XXXXXX)
runner_pid=""
trap bench_cleanup EXIT
cores=$(nproc)
build_for_bench "$root"
maker="$root/build-bench/scan_maker"

echo "== making $pages-page documents" >&2
mkdir -p "$work/docs"
for kind in bw gray; do
    "$maker" make "$work/docs" "$pages" "$kind"
    "$root/build/bin/converter_bench_run" "$work/docs/$kind.pdf" "$work/docs/$kind-converted.tif" >/dev/null
    mkdir -p "$work/docs/$kind-pages"
    "$maker" pages "$work/docs/$kind-converted.tif" "$work/docs/$kind-pages"
done

site="$work/site"
mkdir -p "$site"/{a,b,out,backup,tmp}
cp "$root/build/bin/ScandorRun" "$root/build/bin/ScandorSetup" "$root/build/bin/Glyphon64" "$site/"
"$site/ScandorSetup" --task "$site/a" "$site/out" "$site/backup" >/dev/null
"$site/ScandorSetup" task set 1 FileLiveTime=0 >/dev/null
"$site/ScandorSetup" task add "$site/b" "$site/out" "$site/backup" FileLiveTime=0 >/dev/null
"$site/ScandorSetup" settings set WaitForNextRun=1 WaitFoNextFile=0 >/dev/null
# Older versions know no cap: the setting is left out there.
if ((cap > 0)); then
    "$site/ScandorSetup" settings set "MaxOcrJobs=$cap" >/dev/null
fi
TMPDIR="$site/tmp" "$site/ScandorRun" >"$site/log" 2>&1 &
runner_pid=$!

# drop FOLDER NAME KIND: renamed in whole, as a scanner's copy job does.
drop() {
    cp "$work/docs/$3.pdf" "$1/.$2"
    mv "$1/.$2" "$1/$2"
}
wait_for() { # file
    until [[ -e "$1" ]]; do
        kill -0 "$runner_pid" 2>/dev/null || { echo "ScandorRun ended; its log:" >&2; cat "$site/log" >&2; exit 1; }
        sleep 0.1
    done
}

echo "== one document alone" >&2
start=$(now)
drop "$site/b" alone.pdf gray
wait_for "$site/out/alone.pdf"
alone=$(calc "$(now) - $start")

# Memory of the runner and its programs, and the cache's size, sampled.
peaks="$work/peaks"
echo "0 0" >"$peaks"
sample() {
    local mem=0 cache=0 best_mem best_cache
    while kill -0 "$runner_pid" 2>/dev/null; do
        mem=$(ps -o rss= -p "$runner_pid" $(pgrep -x Glyphon64 | sed 's/^/-p /') 2>/dev/null |
            awk '{ s += $1 } END { print s + 0 }')
        cache=$(du -sk "$site/tmp" 2>/dev/null | awk '{ print $1 }')
        read -r best_mem best_cache <"$peaks"
        ((mem > best_mem)) && best_mem=$mem
        ((cache > best_cache)) && best_cache=$cache
        echo "$best_mem $best_cache" >"$peaks"
        sleep 0.2
    done
}
sample &
sampler=$!

echo "== $docs documents into task A" >&2
start=$(now)
for ((i = 0; i < docs; ++i)); do
    kind=bw
    ((i % 2)) && kind=gray
    drop "$site/a" "doc-$i.pdf" "$kind"
done
sleep "$quiet_after"
quiet_start=$(now)
drop "$site/b" quiet.pdf bw
wait_for "$site/out/quiet.pdf"
quiet=$(calc "$(now) - $quiet_start")
for ((i = 0; i < docs; ++i)); do
    wait_for "$site/out/doc-$i.pdf"
done
total=$(calc "$(now) - $start")
kill "$sampler" 2>/dev/null || true
read -r peak_mem peak_cache <"$peaks"

without=$(grep -c "Original kopiert" "$site/log" || true)

floor=""
if command -v tesseract >/dev/null; then
    echo "== Tesseract's own program on the same pages" >&2
    mkdir -p "$work/floor"
    # The backlog's pages: half of the documents of each kind.
    : >"$work/floor/pages.txt"
    for ((i = 0; i < docs; ++i)); do
        kind=bw
        ((i % 2)) && kind=gray
        cat "$work/docs/$kind-pages/pages.txt" >>"$work/floor/pages.txt"
    done
    count=$(wc -l <"$work/floor/pages.txt")
    share=$(((count + cores - 1) / cores))
    split -l "$share" -d "$work/floor/pages.txt" "$work/floor/list-"
    fstart=$(now)
    pids=()
    for part in "$work/floor"/list-??; do
        OMP_THREAD_LIMIT=1 tesseract "$part" "$part.out" -l deu+eng -c tessedit_do_invert=0 txt >/dev/null 2>&1 &
        pids+=($!)
    done
    wait "${pids[@]}"
    floor=$(calc "$(now) - $fstart")
fi

all_pages=$((docs * pages))
echo
echo "documents: $docs of $pages pages in task A, one in task B after ${quiet_after} s; cap ${cap} (0: one per core, $cores cores)"
echo "without OCR:          $without"
printf 'one document alone:   %.1f s\n' "$alone"
printf "B's wait:             %.1f s (goal: at most %.1f s, its own time plus one of A's plus one pass)\n" \
    "$quiet" "$(calc "2 * $alone + 1")"
printf 'service:              %.1f pages/min (%d pages in %.1f s)\n' "$(calc "$all_pages * 60 / $total")" "$all_pages" "$total"
if [[ -n "$floor" ]]; then
    printf 'tesseract:            %.1f pages/min\n' "$(calc "$all_pages * 60 / $floor")"
    printf 'service/tesseract:    %.2f (goal >= 0.9)\n' "$(calc "$floor / $total")"
fi
printf 'peak memory:          %.0f MB (runner and OCR programs)\n' "$(calc "$peak_mem / 1024")"
printf 'peak cache:           %.1f MB\n' "$(calc "$peak_cache / 1024")"
