#!/usr/bin/env bash
# Renders the configuration tool's window, filled from a small example
# database, to docs/config-window.png (no display needed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 2 --target ScandorSetup ScandorConfigPicture >/dev/null

example="$(mktemp -d)"
trap 'rm -rf "$example"' EXIT
build/bin/ScandorSetup --dir "$example" --task /srv/scan/eingang /srv/scan/pdf /srv/scan/backup >/dev/null
sqlite3 "$example/Data/scandor.db" <<'SQL'
INSERT INTO Task (Aktiv, Source, Destination, Backup, PDFA1, PDFTextIgnore, FileLiveTime,
                  BlankPageDel, BlankPageTol, BackupDateDir)
VALUES (1, '/srv/buchhaltung/scan', '/srv/buchhaltung/archiv', '/srv/buchhaltung/backup',
        1, 1, 5, 1, 15, 1);
INSERT INTO Task (Aktiv, Source, Destination, Backup, FileLiveTime)
VALUES (0, '/srv/personal/scan', '/srv/personal/pdf', '/srv/personal/backup', 2);
SQL
mkdir -p docs
build/bin/ScandorConfigPicture "$example" docs/config-window.png
echo "docs/config-window.png"
