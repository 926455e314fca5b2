#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing; does nothing when all are there.
set -euo pipefail
here=${BASH_SOURCE[0]%/*}
[ "$here" != "${BASH_SOURCE[0]}" ] || here=.
list="$here/packages.txt"
# A stamp newer than the list and than dpkg's database means nothing was installed, removed or
# asked for since the last check found everything: no process needs to start.
stamp="$here/../build/.packages-checked"
status=/var/lib/dpkg/status
if [ -f "$stamp" ] && [ "$stamp" -nt "$list" ] && [ "$stamp" -nt "$status" ]; then
  exit 0
fi
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$list")
# One query for the whole list; a package dpkg has never heard of is missing too.
declare -A installed=()
while read -r name state; do
  [ "$state" = "ii" ] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
mkdir -p "$(dirname "$stamp")" && touch "$stamp"
