#!/usr/bin/env bash
# Files per minute through one, two and three runners that share one
# PostgreSQL database, with the tests' stand-in OCR program: what is
# measured is the runner's own cost per file (claim, backup, rendering,
# job, delete), not the OCR.
#
#   bash bench/runners/measure-runners.sh [--files 300] [--runners "1 2 3"] [--pages 1]
#
# Builds what it needs in build/ (ScandorRun, ScandorSetup, fake_ocr and the
# converter's benchmark PDF maker), starts a PostgreSQL server of its own on
# a Unix socket in a temporary folder, and for each runner count makes a
# fresh database, one task, N copies of a 1-bit A4-size scan in its source
# folder, starts the runners (each in its own folder, as on its own machine)
# and times until every file is in the destination. Run it by hand on an
# otherwise idle machine; the runners share its cores.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
files=300
runner_counts="1 2 3"
pages=1
while (($#)); do
    case "$1" in
    --files) files=$2; shift 2 ;;
    --runners) runner_counts=$2; shift 2 ;;
    --pages) pages=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

build="$root/build"
cmake -S "$root" -B "$build" -DSCANDOR_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target ScandorRun ScandorSetup fake_ocr converter_bench_pdf >/dev/null
bin="$build/bin"

pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
work=$(mktemp -d /tmp/scandor-runners-XXXXXX)
pg="$work/pg"
mkdir -p "$pg"
as_server=()
if [[ $(id -u) == 0 ]]; then
    chmod 755 "$work"
    chown postgres "$pg"
    as_server=(runuser -u postgres --)
fi
cleanup() {
    for pid in $(jobs -p); do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$pg/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
"${as_server[@]}" "$pgbin/initdb" -D "$pg/data" -U scandor -A trust --no-sync >/dev/null
"${as_server[@]}" "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/log" -w \
    -o "-k $pg -c listen_addresses= -c fsync=off" start >/dev/null

"$bin/converter_bench_pdf" bilevel "$pages" "$work/scan.pdf"

printf '%-8s %8s %10s %12s\n' runners files seconds files/min
for count in $runner_counts; do
    db="bench_$count"
    psql -q -h "$pg" -U scandor -d postgres -c "CREATE DATABASE $db" >/dev/null
    url="postgresql:///$db?host=$pg&user=scandor"
    site="$work/site-$count"
    mkdir -p "$site/in" "$site/out" "$site/backup"
    pids=()
    for i in $(seq 1 "$count"); do
        machine="$site/machine-$i"
        mkdir -p "$machine/tmp" "$machine/calls"
        cp "$bin/ScandorRun" "$bin/ScandorSetup" "$machine/"
        cp "$bin/fake_ocr" "$machine/Glyphon64"
        if [[ $i == 1 ]]; then
            "$machine/ScandorSetup" --database "$url" --task "$site/in" "$site/out" "$site/backup" >/dev/null
        else
            "$machine/ScandorSetup" --database "$url" >/dev/null
        fi
    done
    psql -q -h "$pg" -U scandor -d "$db" -c 'UPDATE "config" SET "WaitForNextRun" = 1, "WaitFoNextFile" = 0' >/dev/null
    for n in $(seq 1 "$files"); do cp "$work/scan.pdf" "$site/in/scan-$n.pdf"; done
    start=$(date +%s.%N)
    for i in $(seq 1 "$count"); do
        machine="$site/machine-$i"
        TMPDIR="$machine/tmp" SCANDOR_FAKE_OCR_DIR="$machine/calls" "$machine/ScandorRun" >"$machine/log" 2>&1 &
        pids+=($!)
    done
    while (($(find "$site/out" -maxdepth 1 -name '*.pdf' | wc -l) < files)); do sleep 0.1; done
    end=$(date +%s.%N)
    kill -TERM "${pids[@]}"
    wait "${pids[@]}" 2>/dev/null || true
    awk -v c="$count" -v f="$files" -v s="$start" -v e="$end" \
        'BEGIN { t = e - s; printf "%-8d %8d %10.1f %12.0f\n", c, f, t, f / t * 60 }'
done
