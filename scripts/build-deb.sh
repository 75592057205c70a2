#!/usr/bin/env bash
# Builds the programs and the Debian package scandor_<version>_<arch>.deb in
# build/ (install it with: apt install ./build/scandor_*.deb).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
(cd build && cpack -G DEB)
ls -1 build/scandor_*.deb
