#!/usr/bin/env bash
# Builds the programs and the Debian package scandor_<version>_<arch>.deb in
# build/ (install it with: apt install ./build/scandor_*.deb).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/build.sh
(cd build && cpack -G DEB)
ls -1 build/scandor_*.deb
