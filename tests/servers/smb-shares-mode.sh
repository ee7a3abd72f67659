#!/bin/bash
# Runs "quorvane --smb-shares" exactly as a user would, against a private
# Samba server on the standard port 445. The server and the program run in a
# network namespace of their own, so that port is ours and nothing else
# can be reached.
#   smb-shares-mode.sh QUORVANE_EXECUTABLE
set -uo pipefail
exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
skip=77

if [[ "${2:-}" != --inside ]]; then
    [[ -x /usr/bin/unshare ]] || { [[ "${CI:-}" == true ]] && exit 1; exit $skip; }
    exec /usr/bin/unshare --net "$0" "$exe" --inside
fi
/usr/sbin/ip link set lo up || exit 1

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-smb-mode-XXXXXXXX")"
trap '"$here/smb-stop.sh" "$work/smb"; "$here/smb-stop.sh" "$work/smbguest"; rm -rf "$work"' EXIT
SMB_PORT_WANTED=445 "$here/smb-start.sh" "$work/smb" || exit 1
if [[ ! -f "$work/smb/server.env" ]]; then
    exit $skip
fi
source "$work/smb/server.env"
mkdir -p "$work/home"

failures=0
# check NAME EXPECTED_OUTPUT PASSWORD_SETTING ARGUMENTS...
#   PASSWORD_SETTING is "unset" or "=VALUE".
check() {
    local name="$1" expected="$2" password="$3"
    shift 3
    local -a env_args=(env -u WEXLO_SMB_PASSWORD HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
                       XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work")
    [[ "$password" == =* ]] && env_args+=("WEXLO_SMB_PASSWORD=${password#=}")
    local actual status
    actual="$("${env_args[@]}" "$exe" "$@" 2>"$work/stderr"; echo "exit $?")"
    if [[ "$actual" != "$expected"$'\n'"exit 0" ]]; then
        printf 'FAIL %s\n--- expected\n%s\nexit 0\n--- got\n%s\n' "$name" "$expected" "$actual"
        failures=$((failures + 1))
    elif [[ -s "$work/stderr" ]]; then
        printf 'FAIL %s: wrote to standard error: %s\n' "$name" "$(cat "$work/stderr")"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

check user-sees-disk-shares $'media\nfamily photos\nrate%41\n3 share(s)' "=$SMB_PASSWORD" \
    --smb-shares 127.0.0.1 "$SMB_USER"
check mode-found-anywhere $'media\nfamily photos\nrate%41\n3 share(s)' "=$SMB_PASSWORD" \
    ignored --smb-shares 127.0.0.1 "$SMB_USER" extra
check guest-refused "login needed (guest refused)" unset --smb-shares 127.0.0.1
check guest-refused-with-user-name "login needed (guest refused)" unset --smb-shares 127.0.0.1 "$SMB_USER"
check wrong-password "login refused" "=wrong" --smb-shares 127.0.0.1 "$SMB_USER"
check empty-password-is-a-password "login refused" "=" --smb-shares 127.0.0.1 "$SMB_USER"
check invalid-host "error: Invalid server address." unset --smb-shares "-oops"
check nothing-listening "error: The server cannot be reached." unset --smb-shares 127.0.0.2

# The same port, now with a server that lets guests in.
"$here/smb-stop.sh" "$work/smb"
SMB_PORT_WANTED=445 SMB_GUESTS=yes "$here/smb-start.sh" "$work/smbguest" || exit 1
check guest-welcome $'media\nfamily photos\nrate%41\n3 share(s)' unset --smb-shares 127.0.0.1

((failures == 0))
