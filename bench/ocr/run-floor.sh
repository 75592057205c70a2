#!/usr/bin/env bash
# How close the service comes to the floor that the text engine sets: the
# same pages, in one run, through
#   tesseract  Tesseract's own program on the very pages of the converter's
#              TIFF, made from the scanned PDF as the runner makes it (one
#              file a page): deu+eng, no inverted-text pass, text
#              only, one process per core, each loading its models once and
#              reading a list of its pages (a consecutive share of them);
#              on "turned" with --psm 1, its own orientation detection;
#   glyphon    Glyphon64 alone on that TIFF and its Info file, writing a
#              PDF/A, as the runner starts it;
#   service    the whole service: the scanned PDF dropped (copied under a
#              hidden name, then renamed in) into the source folder of an
#              active task of a ScandorRun of its own (SQLite, a pass every
#              second, FileLiveTime 0, PDF/A) and timed until the
#              searchable PDF is in the destination folder;
#   ocrmypdf   ocrmypdf -l deu+eng --jobs <cores> on the scanned PDF, with
#              --rotate-pages --deskew on "turned" (skipped when missing;
#              apt-get install ocrmypdf).
# for the documents (see scan_maker.cpp) bw (upright 1-bit), turned (1-bit
# fed sideways, upside down and 1 to 4 degrees askew), gray and colour.
# Prints pages per minute and the character error rate of each, and the
# ratios. Needs tesseract-ocr (apt-get install tesseract-ocr) beside the
# build's own needs.
#
#   bash bench/ocr/run-floor.sh [--pages N] [--kinds "bw turned gray colour"] [--work DIR] [--keep]
#
# Run it on an otherwise idle machine; with 20 pages it takes about ten
# minutes on two cores.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
pages=20
kinds="bw turned gray colour"
work=""
keep=0
while (($#)); do
    case "$1" in
    --pages) pages=$2; shift 2 ;;
    --kinds) kinds=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
command -v tesseract >/dev/null || { echo "tesseract is not installed (apt-get install tesseract-ocr)" >&2; exit 2; }
source "$root/bench/ocr/common.sh"
refuse_busy_machine
if [[ -z "$work" ]]; then
    work=$(mktemp -d /tmp/glyphon-floor-XXXXXX)
fi
runner_pid=""
trap bench_cleanup EXIT
cores=$(nproc)
mkdir -p "$work"/{docs,tesseract,glyphon,service,ocrmypdf,tmp/ScandorCache}
# The OCR program writes its log only into a private cache folder.
chmod 700 "$work/tmp/ScandorCache"

build_for_bench "$root"
maker="$root/build-bench/scan_maker"

echo "== making $pages-page documents in $work/docs" >&2
for kind in $kinds; do
    "$maker" make "$work/docs" "$pages" "$kind"
    # The pixels the OCR program gets in the service: the converter's TIFF
    # of the scanned PDF (its gray and colour pages are JPEG).
    "$root/build/bin/converter_bench_run" "$work/docs/$kind.pdf" "$work/docs/$kind-converted.tif" >/dev/null
    mkdir -p "$work/docs/$kind-pages"
    "$maker" pages "$work/docs/$kind-converted.tif" "$work/docs/$kind-pages"
done

echo "== a runner of its own in $work/site" >&2
site="$work/site"
mkdir -p "$site"/{in,out,backup,tmp}
cp "$root/build/bin/ScandorRun" "$root/build/bin/ScandorSetup" "$root/build/bin/Glyphon64" "$site/"
"$site/ScandorSetup" --task "$site/in" "$site/out" "$site/backup" >/dev/null
"$site/ScandorSetup" task set 1 FileLiveTime=0 PDFA1=yes >/dev/null
"$site/ScandorSetup" settings set WaitForNextRun=1 WaitFoNextFile=0 >/dev/null
TMPDIR="$site/tmp" "$site/ScandorRun" >"$site/log" 2>&1 &
runner_pid=$!

results=()

measure() { # tool kind seconds text-file
    local errors chars
    read -r errors chars < <("$maker" cer "$work/docs/$2.txt" "$4")
    results+=("$1 $2 $3 $errors $chars")
}

run_tesseract() {
    local kind=$1 out="$work/tesseract/$kind"
    mkdir -p "$out"
    local list="$work/docs/$kind-pages/pages.txt"
    local count share
    count=$(wc -l <"$list")
    share=$(((count + cores - 1) / cores))
    split -l "$share" -d "$list" "$out/list-"
    local psm=3
    [[ $kind == turned ]] && psm=1
    local start end pids=()
    start=$(now)
    for part in "$out"/list-??; do
        OMP_THREAD_LIMIT=1 tesseract "$part" "$part.out" -l deu+eng --psm "$psm" \
            -c tessedit_do_invert=0 txt >/dev/null 2>&1 &
        pids+=($!)
    done
    wait "${pids[@]}"
    end=$(now)
    # The engine puts a form feed between the pages of a share; one more
    # after each share, and the shares follow each other.
    for part in "$out"/list-*.out.txt; do
        cat "$part"
        printf '\f'
    done >"$out/found.txt"
    measure tesseract "$kind" "$(calc "$end - $start")" "$out/found.txt"
}

run_glyphon() {
    local kind=$1 cache="$work/tmp/ScandorCache"
    cp "$work/docs/$kind-converted.tif" "$cache/$kind.tif"
    cp "$work/docs/$kind.DAT" "$cache/"
    local seconds
    seconds=$(glyphon_once "$root" "$work/tmp" "$cache/$kind.tif" "$cache/$kind.DAT" \
        "$work/glyphon/$kind.pdf") || exit 1
    pdftotext "$work/glyphon/$kind.pdf" "$work/glyphon/$kind.txt"
    measure glyphon "$kind" "$seconds" "$work/glyphon/$kind.txt"
}

run_service() {
    local kind=$1
    cp "$work/docs/$kind.pdf" "$site/in/.floor-$kind.pdf"
    local start end
    start=$(now)
    mv "$site/in/.floor-$kind.pdf" "$site/in/floor-$kind.pdf"
    # The OCR program renames the finished file into place: it exists only
    # whole.
    until [[ -e "$site/out/floor-$kind.pdf" ]]; do
        kill -0 "$runner_pid" 2>/dev/null || { echo "ScandorRun ended; its log:" >&2; cat "$site/log" >&2; exit 1; }
        sleep 0.1
    done
    end=$(now)
    pdftotext "$site/out/floor-$kind.pdf" "$work/service/$kind.txt"
    measure service "$kind" "$(calc "$end - $start")" "$work/service/$kind.txt"
}

run_ocrmypdf() {
    local kind=$1 turning=()
    [[ $kind == turned ]] && turning=(--rotate-pages --deskew)
    local start end
    start=$(now)
    # Ghostscript's notes on the scanned PDF go to a log of their own.
    ocrmypdf -q "${turning[@]}" -l deu+eng --jobs "$cores" "$work/docs/$kind.pdf" \
        "$work/ocrmypdf/$kind.pdf" 2>"$work/ocrmypdf/$kind.log"
    end=$(now)
    pdftotext "$work/ocrmypdf/$kind.pdf" "$work/ocrmypdf/$kind.txt"
    measure ocrmypdf "$kind" "$(calc "$end - $start")" "$work/ocrmypdf/$kind.txt"
}

tools="tesseract glyphon service"
command -v ocrmypdf >/dev/null && tools="$tools ocrmypdf" ||
    echo "ocrmypdf is not installed (apt-get install ocrmypdf): no comparison with it" >&2
for kind in $kinds; do
    for tool in $tools; do
        echo "== $tool on $kind" >&2
        "run_$tool" "$kind"
    done
done

echo
echo "$pages pages per document, $cores cores, $(date -I)"
printf '%-6s %-9s %9s %10s %8s\n' kind tool seconds pages/min CER
for r in "${results[@]}"; do
    read -r tool kind seconds errors chars <<<"$r"
    printf '%-6s %-9s %9.1f %10.1f %7.2f%%\n' "$kind" "$tool" "$seconds" \
        "$(calc "$pages * 60 / $seconds")" "$(calc "100 * $errors / $chars")"
done

seconds_of() { printf '%s\n' "${results[@]}" | awk -v t="$1" -v k="$2" '$1==t && $2==k { print $3 }'; }
echo
echo "Ratios of pages per minute (goals: Glyphon64/Tesseract >= 1.15 on bw and gray;"
echo "service/ocrmypdf >= 1.9 on bw, >= 4 on gray, >= 2.5 on turned)"
printf '%-6s %18s %18s %17s\n' kind Glyphon64/Tesseract service/Tesseract service/ocrmypdf
for kind in $kinds; do
    t=$(seconds_of tesseract "$kind")
    g=$(seconds_of glyphon "$kind")
    s=$(seconds_of service "$kind")
    o=$(seconds_of ocrmypdf "$kind")
    printf '%-6s %18.2f %18.2f %17s\n' "$kind" "$(calc "$t / $g")" "$(calc "$t / $s")" \
        "$([[ -n $o ]] && calc "$o / $s" | xargs printf '%.2f' || echo -)"
done
((keep)) && echo "files kept in $work" >&2
exit 0
