#!/usr/bin/env bash
# The cost of a file that the runner knows already must not grow with the
# job table's history. A source folder holds FILES files that could not be
# rendered before (each has its "unreadable" job, so the runner only looks
# it up and leaves it); the job table holds that many rows plus older ones
# of the same task, up to ROWS in all. One pass of ScandorRun over the
# folder is timed with a table of 10,000 and of 1,000,000 rows on SQLite;
# the ratio of the two should stay near 1 (goal: at most 1.2).
#
#   bash bench/runners/run-lookups.sh [--files 20000] [--small 10000] [--large 1000000] [--keep]
#
# Run it by hand on an otherwise idle machine; it needs python3 and sqlite3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
files=20000
small=10000
large=1000000
keep=0
while (($#)); do
    case "$1" in
    --files) files=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
((small >= files)) || small=$files
source "$root/bench/ocr/common.sh"
refuse_busy_machine
work=$(mktemp -d /tmp/scandor-lookups-XXXXXX)
runner_pid=""
trap bench_cleanup EXIT
echo "== building the programs" >&2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target ScandorRun ScandorSetup >/dev/null

# pass_seconds ROWS: one pass over the folder with ROWS job rows.
pass_seconds() {
    local rows=$1 site="$work/site-$1"
    mkdir -p "$site"/{in,out,backup,tmp}
    cp "$root/build/bin/ScandorRun" "$root/build/bin/ScandorSetup" "$site/"
    "$site/ScandorSetup" --task "$site/in" "$site/out" "$site/backup" >/dev/null
    "$site/ScandorSetup" task set 1 FileLiveTime=0 >/dev/null
    # One pass, no pruning of the old rows meanwhile; an OCR program that is
    # there (the pass takes nothing without one) but never started.
    "$site/ScandorSetup" settings set WaitForNextRun=3600 JobRetentionDays=0 >/dev/null
    printf '#!/bin/sh\nexit 1\n' >"$site/Glyphon64"
    chmod +x "$site/Glyphon64"
    echo "== $files known files, $rows job rows" >&2
    python3 - "$site" "$files" "$rows" <<'EOF' | sqlite3 "$site/Data/scandor.db"
import os, sys
site, files, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
print("BEGIN;")
for i in range(files):
    path = f"{site}/in/broken {i:06d}.pdf"
    with open(path, "wb") as f:
        f.write(b"not a PDF " + str(i).encode())
    st = os.stat(path)
    identity = f"{st.st_ino}:{st.st_size}:{st.st_mtime_ns // 10**9}.{st.st_mtime_ns % 10**9}"
    quoted = path.replace("'", "''")
    print(f"INSERT INTO Job (TaskID, Source, Destination, State, Created, Updated, "
          f"SourceIdentity, LastError) VALUES (1, CAST('{quoted}' AS BLOB), '', 'unreadable', "
          f"0, 0, '{identity}', 'PDF load Error');")
print(f"""WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < {rows - files})
INSERT INTO Job (TaskID, Source, Destination, State, Created, Updated, SourceIdentity, LastError)
SELECT 1, CAST('{site}/in/old ' || n || '.pdf' AS BLOB), '', 'done', 0, 0, '1:2:3.4', '' FROM s
WHERE {rows - files} > 0;""")
print("COMMIT;")
EOF
    local start end
    start=$(now)
    "$site/ScandorRun" >"$site/log" 2>&1 &
    runner_pid=$!
    until [[ "$(sqlite3 "$site/Data/scandor.db" 'SELECT max(LastPass) FROM Runner' 2>/dev/null)" -gt 0 ]] 2>/dev/null; do
        sleep 0.05
    done
    end=$(now)
    kill -TERM "$runner_pid"
    wait "$runner_pid" || true
    runner_pid=""
    if grep -q "Render File" "$site/log"; then
        echo "a known file was rendered again; see $site/log" >&2
        exit 1
    fi
    calc "$end - $start"
}

few=$(pass_seconds "$small")
many=$(pass_seconds "$large")
echo
printf 'pass over %d known files, %8d job rows: %7.2f s (%.3f ms a file)\n' "$files" "$small" "$few" "$(calc "$few * 1000 / $files")"
printf 'pass over %d known files, %8d job rows: %7.2f s (%.3f ms a file)\n' "$files" "$large" "$many" "$(calc "$many * 1000 / $files")"
printf 'ratio: %.2f (goal <= 1.2)\n' "$(calc "$many / $few")"
