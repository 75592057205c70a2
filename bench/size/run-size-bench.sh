#!/usr/bin/env bash
# Output size: our converter + Glyphon64 against ocrmypdf, on documents made
# here (see MakeSizeDocs.cpp): 200 dpi colour JPEG scans, 1-bit Group 4 scans
# at 300 and 600 dpi, a 96 dpi photograph and vector pages (with a coloured
# bar, and in black only).
#
#   bash bench/size/run-size-bench.sh [--pages N] [--work DIR] [--drawn]
#
# --drawn: our column with every page drawn at 300 dpi (the form a
# configured OCR program gets without NativePages), for comparison.
#
# Both write PDF/A (Glyphon64 PDFA=YES, ocrmypdf --output-type pdfa), both
# read deu+eng. Prints bytes per page of the input, of ours and of
# ocrmypdf's, and whether each page image of ours is the input's own
# (pdfimages -all, compared byte for byte: the same coded data; a CCITT
# image counts twice, its data and its parameters). Needs
# poppler-utils and ocrmypdf (apt-get install ocrmypdf; its column is left
# empty without it). Also the character error rate of what pdftotext finds
# in either against the known text (the photograph has none). Run by hand;
# a few minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
pages=3
work=""
drawn=""
while (($#)); do
    case "$1" in
    --pages) pages=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --drawn) drawn=drawn; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z "$work" ]]; then
    work=$(mktemp -d /tmp/size-bench-XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"/{docs,ours,ocrmypdf,images,tmp/ScandorCache}
chmod 700 "$work/tmp" "$work/tmp/ScandorCache"

build="$root/build"
cmake -S "$root" -B "$build" -DSCANDOR_BENCH=ON >/dev/null
cmake --build "$build" -j 4 --target size_bench_docs size_bench_render Glyphon64 >/dev/null
bin="$build/bin"
cmake -S "$root/bench/ocr" -B "$root/build-bench" >/dev/null
cmake --build "$root/build-bench" >/dev/null
"$bin/size_bench_docs" "$work/docs" "$pages"

have_ocrmypdf=0
command -v ocrmypdf >/dev/null && have_ocrmypdf=1

# The page images of a PDF as pdfimages -all writes them, one digest each.
digests() {
    local pdf=$1 dir=$2
    rm -rf "$dir"; mkdir -p "$dir"
    pdfimages -all "$pdf" "$dir/i" 2>/dev/null || true
    for f in "$dir"/i-*; do [[ -e $f ]] && sha256sum <"$f" | cut -d' ' -f1; done
}

# The character error rate of a PDF's text against the known text, pages
# apart, white space folded (bench/ocr's scan_maker counts it).
cer() {
    pdftotext -enc UTF-8 "$2" "$work/found.txt"
    "$root/build-bench/scan_maker" cer "$1" "$work/found.txt" |
        awk '{ printf "%.2f%%", $2 ? 100 * $1 / $2 : 0 }'
}

count_pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }
size() { stat -c %s "$1"; }

printf '%-12s %5s %12s %12s %12s %8s %8s  %s\n' document pages "input B/p" "ours B/p" \
    "ocrmypdf B/p" "CER ours" "ocrmypdf" "our page images the input's own"
total_in=0; total_ours=0; total_peer=0
for doc in scan200 g4-300 g4-600 photo96 vector letter; do
    in="$work/docs/$doc.pdf"
    n=$(count_pages "$in")
    tiff="$work/tmp/ScandorCache/$doc.tif"; info="$work/tmp/ScandorCache/$doc.DAT"
    "$bin/size_bench_render" "$in" "$tiff" "$info" $drawn
    TMPDIR="$work/tmp" "$bin/Glyphon64" "Source=$tiff" "Dest=$work/ours/$doc.pdf" "Info=$info" \
        PDFA=YES PID=SCANDOR-SIZE-BENCHMARK-01 I=$$ || echo "Glyphon64 failed on $doc" >&2
    ours=$(size "$work/ours/$doc.pdf")
    peer=""
    if ((have_ocrmypdf)); then
        # Pages with text of their own are drawn and read anew, as ours are.
        force=(); [[ $doc == vector || $doc == letter ]] && force=(--force-ocr)
        ocrmypdf -q -l deu+eng --output-type pdfa --jobs 2 "${force[@]}" "$in" \
            "$work/ocrmypdf/$doc.pdf" ||
            echo "ocrmypdf failed on $doc" >&2
        peer=$(size "$work/ocrmypdf/$doc.pdf")
        total_peer=$((total_peer + peer))
    fi
    mapfile -t a < <(digests "$in" "$work/images/in")
    mapfile -t b < <(digests "$work/ours/$doc.pdf" "$work/images/ours")
    same=0
    for i in "${!a[@]}"; do [[ "${b[$i]:-}" == "${a[$i]}" ]] && same=$((same + 1)); done
    if ((${#a[@]} == 0)); then kept="drawn (no image in the input)"; else kept="$same of ${#a[@]}"; fi
    known="$work/docs/known.txt"
    cer_ours=-; cer_peer=-
    if [[ $doc != photo96 ]]; then
        cer_ours=$(cer "$known" "$work/ours/$doc.pdf")
        ((have_ocrmypdf)) && cer_peer=$(cer "$known" "$work/ocrmypdf/$doc.pdf")
    fi
    input=$(size "$in")
    total_in=$((total_in + input)); total_ours=$((total_ours + ours))
    printf '%-12s %5d %12d %12d %12s %8s %8s  %s\n' "$doc" "$n" $((input / n)) $((ours / n)) \
        "${peer:+$((peer / n))}" "$cer_ours" "$cer_peer" "$kept"
done
printf '%-12s %5s %12d %12d %12s\n' total "" "$total_in" "$total_ours" \
    "$( ((have_ocrmypdf)) && echo "$total_peer")"
