#!/usr/bin/env bash
# Installs the Debian packages Daubwerk needs to build and test. As root it installs
# what is missing; otherwise it prints the apt-get line to run and stops.
# Optional benchmark peers (libosmesa6-dev, libmypaint-dev) are not
# required; pass --with-peers to install them too.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t packages < <(grep -v '^#' "$here/packages.txt" | sed '/^$/d')
if [[ "${1:-}" == "--with-peers" ]]; then
  packages+=(libosmesa6-dev libmypaint-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Daubwerk needs these Debian packages. Run as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
