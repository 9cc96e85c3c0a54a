#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are not installed yet: those of
# the groups named as arguments (run, windows, test), or of every group when none is named.
# As root it runs apt-get; otherwise it prints the exact command to run and fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list="$here/debian-packages.txt"

known=(run windows test)
for group in "$@"; do
    if [[ " ${known[*]} " != *" $group "* ]]; then
        echo "deps: unknown group '$group' (groups: ${known[*]})" >&2
        exit 2
    fi
done
wantedGroups=("$@")
[[ ${#wantedGroups[@]} -gt 0 ]] || wantedGroups=("${known[@]}")

# Packages whose section names one of the wanted groups, each once, in the file's order.
mapfile -t wanted < <(sed -e 's/#.*//' "$list" | awk -v groups="${wantedGroups[*]}" '
    BEGIN { n = split(groups, g, " "); for (i = 1; i <= n; i++) want[g[i]] = 1 }
    /^[[:space:]]*\[/ {
        take = 0; line = $0; gsub(/[][]/, " ", line)
        m = split(line, names, " "); for (i = 1; i <= m; i++) if (names[i] in want) take = 1
        next
    }
    { gsub(/[[:space:]]/, "") }
    take && $0 != "" && !seen[$0]++ { print }')

missing=()
for pkg in "${wanted[@]}"; do
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

what="${wantedGroups[*]}"
if [[ ${#missing[@]} -eq 0 ]]; then
    echo "deps: all ${#wanted[@]} Debian packages for ${what// /, } are installed"
    exit 0
fi

command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [[ "$(id -u)" -ne 0 ]]; then
    echo "deps: missing Debian packages: ${missing[*]}" >&2
    echo "deps: run this as root, then run make again:" >&2
    echo "  sudo sh -c '$command'" >&2
    exit 1
fi
echo "deps: installing ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
