#!/usr/bin/env bash
# Renders the configuration tool's window, filled from a small example
# database, to docs/config-window.png and its page "Status" to
# docs/config-status.png (no display needed).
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
# Two OCR jobs for the page "Status": one running, one failed an hour ago.
now=$(date +%s)
sqlite3 "$example/Data/scandor.db" <<SQL
INSERT INTO Job (TaskID, Destination, State, Updated, LastError) VALUES
  (2, '/srv/buchhaltung/archiv/rechnung-0815.pdf', 'running', $now, NULL),
  (2, '/srv/buchhaltung/archiv/lieferschein-17.pdf', 'failed', $((now - 3600)),
   'Glyphon64 ended with status 3, no output');
SQL
mkdir -p docs
build/bin/ScandorConfigPicture "$example" docs/config-window.png docs/config-status.png
echo "docs/config-window.png docs/config-status.png"
