#!/usr/bin/env bash
# Builds Daubwerk if needed and starts the painting program, on the bundled sample
# scene unless a file is named.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target daubwerk
file="${1:-$root/samples/teapot.3ds}"
[[ -e "$file" ]] || file=""
exec "$root/build/default/bin/daubwerk" ${file:+"$file"}
