# Sourced by the OCR benchmarks: timing, the build, and one run of
# Glyphon64 as the runner starts it.

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# glyphon_once ROOT TMPDIR TIFF INFO DEST: runs build/bin/Glyphon64 on the
# converter's two files (which lie in TMPDIR/ScandorCache, as the runner
# leaves them) and prints the seconds it took; on failure prints its log and
# ends the benchmark.
glyphon_once() {
    local root=$1 tmp=$2 tif=$3 info=$4 dest=$5 start end
    start=$(now)
    TMPDIR="$tmp" "$root/build/bin/Glyphon64" "Source=$tif" "Dest=$dest" "Info=$info" PDFA=YES \
        PID=GLYPHON-BENCHMARK-000001 "I=$$" </dev/null >/dev/null 2>&1 || {
        echo "Glyphon64 failed on $tif; its log:" >&2
        cat "$tmp/ScandorCache/Glyphon64.log" >&2
        exit 1
    }
    end=$(now)
    calc "$end - $start"
}

# Ends the benchmark while another ScandorRun runs: it would share the cores.
refuse_busy_machine() {
    if pgrep -x ScandorRun >/dev/null; then
        echo "another ScandorRun is running: stop it for a fair measurement" >&2
        exit 2
    fi
}

# build_for_bench ROOT: builds the programs into ROOT/build and the document
# maker into ROOT/build-bench.
build_for_bench() {
    local root=$1
    echo "== building the programs and the document maker" >&2
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCANDOR_BENCH=ON >/dev/null
    cmake --build "$root/build" -j "$(nproc)" --target Glyphon64 ScandorRun ScandorSetup converter_bench_run >/dev/null
    cmake -S "$root/bench/ocr" -B "$root/build-bench" >/dev/null
    cmake --build "$root/build-bench" >/dev/null
}

# The EXIT trap of a benchmark: ends the runner it started (runner_pid) and
# removes its work folder (work) unless it was asked to keep it (keep=1).
bench_cleanup() {
    if [[ -n "${runner_pid:-}" ]]; then
        kill -TERM "$runner_pid" 2>/dev/null || true
        wait "$runner_pid" 2>/dev/null || true
    fi
    ((${keep:-0})) || rm -rf "$work"
}
