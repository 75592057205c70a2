#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo installation (a database
# beside the programs with one active task on demo/in -> demo/out, backups
# in demo/backup) and starts ScandorRun in the foreground. Drop a PDF into
# demo/in and watch the console; Ctrl+C ends the runner.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/build.sh

mkdir -p demo/in demo/out demo/backup
build/bin/ScandorSetup --task "$root/demo/in" "$root/demo/out" "$root/demo/backup"
echo "Demo task: $root/demo/in -> $root/demo/out (backups in $root/demo/backup)"
exec build/bin/ScandorRun
