#!/usr/bin/env bash
# What a writer that touches many young files again and again costs the
# runner: FILES files in one source folder, all younger than the task's
# minimum age, are touched every TOUCH seconds for SECONDS seconds while
# ScandorRun passes over them every second. Prints the runner's resident
# memory before and after the storm, and the lines it wrote (goal: one line
# per file, and memory that does not grow with the touches).
#
#   bash bench/runners/run-touch-storm.sh [--files 5000] [--seconds 60] [--touch 2] [--keep]
#
# Run it by hand on an otherwise idle machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
files=5000
seconds=60
touch_every=2
keep=0
while (($#)); do
    case "$1" in
    --files) files=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --touch) touch_every=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
source "$root/bench/ocr/common.sh"
refuse_busy_machine
work=$(mktemp -d /tmp/scandor-touch-storm-XXXXXX)
runner_pid=""
trap bench_cleanup EXIT
echo "== building the programs" >&2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target ScandorRun ScandorSetup >/dev/null

site="$work/site"
mkdir -p "$site"/{in,out,backup,tmp}
cp "$root/build/bin/ScandorRun" "$root/build/bin/ScandorSetup" "$site/"
"$site/ScandorSetup" --task "$site/in" "$site/out" "$site/backup" >/dev/null
# Files younger than ten minutes wait; none is ever taken.
"$site/ScandorSetup" task set 1 FileLiveTime=10 >/dev/null
"$site/ScandorSetup" settings set WaitForNextRun=1 >/dev/null
printf '#!/bin/sh\nexit 1\n' >"$site/Glyphon64"
chmod +x "$site/Glyphon64"
for ((i = 0; i < files; i++)); do printf '%%PDF-1.4 %d\n' "$i" >"$site/in/young $i.pdf"; done

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

TMPDIR="$site/tmp" "$site/ScandorRun" >"$site/log" 2>&1 &
runner_pid=$!
# The first pass has said its lines once every file is announced.
until (($(grep -c "min. old, wait for next run" "$site/log" || true) >= files)); do sleep 0.2; done
before=$(rss_kib "$runner_pid")
lines_before=$(wc -l <"$site/log")
echo "== touching $files files every $touch_every s for $seconds s" >&2
end=$(($(date +%s) + seconds))
while (($(date +%s) < end)); do
    find "$site/in" -name '*.pdf' -exec touch {} +
    sleep "$touch_every"
done
after=$(rss_kib "$runner_pid")
lines_after=$(wc -l <"$site/log")
kill -TERM "$runner_pid"
wait "$runner_pid" || true
runner_pid=""
echo
printf 'files %d, touched every %s s for %s s\n' "$files" "$touch_every" "$seconds"
printf 'runner memory: %d KiB after the first pass, %d KiB after the storm\n' "$before" "$after"
printf 'lines: %d after the first pass, %d after the storm (goal: no more)\n' "$lines_before" "$lines_after"
