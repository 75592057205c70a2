#!/usr/bin/env bash
# Glyphon64 against ocrmypdf on scanned-like documents with known text.
#
#   bash bench/ocr/run-benchmark.sh [--pages N] [--work DIR] [--keep]
#   bash bench/ocr/run-benchmark.sh --through-runner --runner-source DIR --runner-dest DIR
#   (either form also takes --kinds "bw turned" to run only some documents,
#   and --cost to time, page by page, orientation and skew against
#   recognition on the bw and turned documents)
#
# Makes three documents of N pages (default 20) with known German and
# English text: "bw", 1-bit scans, "gray", 8-bit scans, and "turned", 1-bit
# scans fed sideways, upside down and a few degrees askew (see
# scan_maker.cpp).
# Each goes, one after the other, through
#   - Glyphon64, directly on the TIFF and Info file the runner's converter
#     would hand it (default settings: deu+eng, as many pages at once as
#     the machine has cores), with PDFA=YES, since ocrmypdf too writes
#     PDF/A unless told otherwise;
#     with --through-runner instead through the whole service: the scanned
#     PDFs are dropped into the source folder of an active task of a running
#     build/bin/ScandorRun (its database in build/bin/Data, set up with
#     ScandorConfig; FileLiveTime and WaitFoNextFile at 0 for a fair time)
#     and timed from the drop until the searchable PDF is in the
#     destination folder;
#   - ocrmypdf -l deu+eng --jobs 2 on the scanned PDF (Debian's package,
#     installed by hand: apt-get install ocrmypdf; skipped when missing);
#     on "turned" with --rotate-pages --deskew, so that it too reads the
#     pages upright and straight.
# Prints pages per minute, the character error rate of what pdftotext finds
# against the known text, and output bytes per page, and the ratios.
# Run it on an otherwise idle machine; it takes a few minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
pages=20
work=""
keep=0
through_runner=0
runner_source=""
runner_dest=""
kinds="bw gray turned"
cost=0
while (($#)); do
    case "$1" in
    --pages) pages=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --through-runner) through_runner=1; shift ;;
    --runner-source) runner_source=$2; shift 2 ;;
    --runner-dest) runner_dest=$2; shift 2 ;;
    --kinds) kinds=$2; shift 2 ;;
    --cost) cost=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z "$work" ]]; then
    work=$(mktemp -d /tmp/glyphon-bench-XXXXXX)
    ((keep)) || trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"/{docs,glyphon,ocrmypdf,tmp/ScandorCache}
# The OCR program writes its log only into a private cache folder.
chmod 700 "$work/tmp/ScandorCache"

echo "== building Glyphon64 and the document maker" >&2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCANDOR_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target Glyphon64 glyphon_straighten_cost >/dev/null
cmake -S "$root/bench/ocr" -B "$root/build-bench" >/dev/null
cmake --build "$root/build-bench" >/dev/null
maker="$root/build-bench/scan_maker"

echo "== making $pages-page documents in $work/docs" >&2
for kind in $kinds; do "$maker" make "$work/docs" "$pages" "$kind"; done

source "$root/bench/ocr/common.sh"
results=()

measure() { # tool kind seconds pdf
    local tool=$1 kind=$2 seconds=$3 pdf=$4
    pdftotext "$pdf" "$work/$tool/$kind.found.txt"
    read -r errors chars < <("$maker" cer "$work/docs/$kind.txt" "$work/$tool/$kind.found.txt")
    local bytes
    bytes=$(stat -c %s "$pdf")
    results+=("$tool $kind $seconds $errors $chars $bytes")
}

run_glyphon_direct() {
    local kind=$1 cache="$work/tmp/ScandorCache"
    cp "$work/docs/$kind.tif" "$cache/$kind.tif"
    cp "$work/docs/$kind.DAT" "$cache/$kind.DAT"
    local seconds
    seconds=$(glyphon_once "$root" "$work/tmp" "$cache/$kind.tif" "$cache/$kind.DAT" \
        "$work/glyphon/$kind.pdf") || exit 1
    measure glyphon "$kind" "$seconds" "$work/glyphon/$kind.pdf"
}

run_glyphon_through_runner() {
    local kind=$1
    local target="$runner_dest/bench-$kind.pdf"
    rm -f "$target"
    # Dropped whole: copied under a hidden name, then renamed in.
    cp "$work/docs/$kind.pdf" "$runner_source/.bench-$kind.pdf"
    local start end
    start=$(now)
    mv "$runner_source/.bench-$kind.pdf" "$runner_source/bench-$kind.pdf"
    # Glyphon64 renames the finished file into place: it exists only whole.
    until [[ -e "$target" ]]; do sleep 0.2; done
    end=$(now)
    cp "$target" "$work/glyphon/$kind.pdf"
    measure glyphon "$kind" "$(calc "$end - $start")" "$work/glyphon/$kind.pdf"
}

if ((through_runner)); then
    if [[ ! -x "$root/build/bin/ScandorRun" || ! -e "$root/build/bin/Data/scandor.db" ]]; then
        echo "--through-runner needs build/bin/ScandorRun and its database build/bin/Data" >&2
        exit 2
    fi
    if [[ ! -d "$runner_source" || ! -d "$runner_dest" ]]; then
        echo "--through-runner needs --runner-source and --runner-dest: the folders of an active task" >&2
        exit 2
    fi
    pgrep -x ScandorRun >/dev/null || {
        echo "start build/bin/ScandorRun first (it runs in the foreground)" >&2
        exit 2
    }
fi

for kind in $kinds; do
    echo "== Glyphon64 on $kind" >&2
    if ((through_runner)); then run_glyphon_through_runner "$kind"; else run_glyphon_direct "$kind"; fi
done

if command -v ocrmypdf >/dev/null; then
    for kind in $kinds; do
        echo "== ocrmypdf on $kind" >&2
        start=$(now)
        turning=()
        [[ $kind == turned ]] && turning=(--rotate-pages --deskew)
        ocrmypdf -q "${turning[@]}" -l deu+eng --jobs 2 "$work/docs/$kind.pdf" "$work/ocrmypdf/$kind.pdf"
        end=$(now)
        measure ocrmypdf "$kind" "$(calc "$end - $start")" "$work/ocrmypdf/$kind.pdf"
    done
else
    echo "ocrmypdf is not installed (apt-get install ocrmypdf): no comparison" >&2
fi

echo
echo "$pages pages per document, $(nproc) cores, $(date -I)"
printf '%-9s %-6s %9s %10s %8s %12s\n' tool kind seconds pages/min CER bytes/page
for r in "${results[@]}"; do
    read -r tool kind seconds errors chars bytes <<<"$r"
    printf '%-9s %-6s %9.1f %10.1f %7.2f%% %12.0f\n' "$tool" "$kind" "$seconds" \
        "$(calc "$pages * 60 / $seconds")" "$(calc "100 * $errors / $chars")" \
        "$(calc "$bytes / $pages")"
done

if command -v ocrmypdf >/dev/null; then
    echo
    echo "Glyphon64 against ocrmypdf (targets: speed >= 1.3, CER not higher, bw size <= 1.0)"
    for kind in $kinds; do
        g=$(printf '%s\n' "${results[@]}" | awk -v k="$kind" '$1=="glyphon" && $2==k')
        o=$(printf '%s\n' "${results[@]}" | awk -v k="$kind" '$1=="ocrmypdf" && $2==k')
        read -r _ _ gs ge gc gb <<<"$g"
        read -r _ _ os oe oc ob <<<"$o"
        printf '%-6s speed %.2f   CER %.2f%% vs %.2f%%   size %.2f\n' "$kind" \
            "$(calc "$os / $gs")" "$(calc "100 * $ge / $gc")" \
            "$(calc "100 * $oe / $oc")" "$(calc "$gb / $ob")"
    done
fi
if ((cost)); then
    for kind in bw turned; do
        [[ -e "$work/docs/$kind.tif" ]] || continue
        echo
        echo "Orientation and skew against recognition, one thread, $kind:"
        "$root/build/bin/glyphon_straighten_cost" "$work/docs/$kind.tif" | tail -n 1
    done
fi
((keep)) && echo "files kept in $work" >&2
exit 0
