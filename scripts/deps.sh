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

# Another package manager at work (an install in another terminal, an unattended upgrade) holds
# the locks: apt-get waits for dpkg's through DPkg::Lock::Timeout, and for the package lists',
# which that option does not cover, it is tried again every few seconds: up to ten minutes a step.
lockWait=600
lockOption="-o DPkg::Lock::Timeout=$lockWait"

command="apt-get $lockOption update && DEBIAN_FRONTEND=noninteractive apt-get $lockOption install -y --no-install-recommends ${missing[*]}"
if [[ "$(id -u)" -ne 0 ]]; then
    echo "deps: missing Debian packages: ${missing[*]}" >&2
    echo "deps: run this as root, then run make again:" >&2
    echo "  sudo sh -c '$command'" >&2
    exit 1
fi

# apt-get with the arguments, tried again while another process holds a lock; its errors are shown
# once it is done (the lock's are said once, in one line).
apt_get() {
    local deadline=$((SECONDS + lockWait)) said=0 status errors holder
    errors="$(mktemp)"
    while true; do
        status=0
        apt-get $lockOption "$@" 2>"$errors" || status=$?
        if [[ $status -eq 0 ]] || ! grep -q 'Could not get lock' "$errors" ||
            ((SECONDS >= deadline)); then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        if [[ $said -eq 0 ]]; then
            holder="$(grep -m1 -o 'held by process [0-9]* ([^)]*)' "$errors" || true)"
            echo "deps: the package manager's lock is ${holder:-held by another process};" \
                "waiting for it (at most $((lockWait / 60)) minutes)" >&2
            said=1
        fi
        sleep 5
    done
}

echo "deps: installing ${missing[*]}"
apt_get update
export DEBIAN_FRONTEND=noninteractive
apt_get install -y --no-install-recommends "${missing[@]}"
