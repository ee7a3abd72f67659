#!/bin/bash
# Starts a private Samba server on 127.0.0.1 for the integration tests and
# writes what the tests need to STATE/server.env. Stopped by smb-stop.sh.
#   [SMB_PORT_WANTED=PORT] [SMB_GUESTS=yes] smb-start.sh STATE_DIR
# By default guests are refused; with SMB_GUESTS=yes they may list the shares
# and use them.
# Outside CI a machine without Samba skips the SMB tests; in CI (CI=true) a
# server that does not come up fails the run.
set -uo pipefail
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"

# What a run that was killed left here (its processes among it) goes first.
"$here/smb-stop.sh" "$state"
mkdir -p "$state"
for tool in /usr/sbin/smbd /usr/libexec/samba/samba-dcerpcd /usr/bin/smbpasswd /usr/bin/smbclient; do
    [[ -x "$tool" ]] || server_unavailable "$tool is not installed (Debian packages samba, smbclient)"
done

mkdir -p "$state"/{private,lock,cache,pid,log,ncalrpc,shares/media,shares/"family photos",shares/hidden,shares/percent}
printf 'film bytes\n' > "$state/shares/media/film.txt"
printf 'holiday\n' > "$state/shares/family photos/beach.txt"
printf 'escaped\n' > "$state/shares/percent/literal.txt"
conf="$state/smb.conf"
if [[ "${SMB_GUESTS:-no}" == yes ]]; then
    guest_policy="restrict anonymous = 0
    map to guest = bad user
    guest account = nobody
    usershare allow guests = yes"
    guest_share="guest ok = yes"
else
    guest_policy="restrict anonymous = 2
    map to guest = never"
    guest_share="guest ok = no"
fi
# write_config PORT
write_config() {
    local port="$1"
    cat > "$conf" <<CONF
[global]
    workgroup = WORKGROUP
    netbios name = QTESTSMB
    server role = standalone server
    smb ports = $port
    interfaces = 127.0.0.1
    bind interfaces only = yes
    disable netbios = yes
    rpc start on demand helpers = no
    $guest_policy
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    private dir = $state/private
    lock directory = $state/lock
    state directory = $state/lock
    cache directory = $state/cache
    pid directory = $state/pid
    ncalrpc dir = $state/ncalrpc
    log file = $state/log/%m.log
    logging = file
    passdb backend = tdbsam:$state/private/passdb.tdb
    usershare path =
[media]
    path = $state/shares/media
    comment = NT_STATUS_ACCESS_DENIED is only a comment
    read only = no
    force user = root
    $guest_share
[family photos]
    path = $state/shares/family photos
    read only = no
    force user = root
    $guest_share
[rate%41]
    path = $state/shares/percent
    read only = yes
    force user = root
[hidden\$]
    path = $state/shares/hidden
    force user = root
CONF
}

# Samba users must be system users; the account is created once and left
# (runs of other worktrees share it, each with a password of its own in its
# own password database).
user=quorvane-smb
add_user() {
    id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null \
        || id "$user" >/dev/null 2>&1
}
with_user_database add_user || server_unavailable "cannot create the system user $user"
password="smb-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
# smbpasswd reads only the password database from it; no port is bound.
write_config "${SMB_PORT_WANTED:-445}"
printf '%s\n%s\n' "$password" "$password" | /usr/bin/smbpasswd -c "$conf" -s -a "$user" >"$state/log/smbpasswd.out" 2>&1 \
    || server_unavailable "smbpasswd failed: $(cat "$state/log/smbpasswd.out")"

# Starts smbd and samba-dcerpcd on PORT and waits until a listing with the
# user's password shows a share: listening is not serving, as share lists
# come from samba-dcerpcd, which may still be starting on a loaded machine.
# Fails at once when smbd stops (the port was taken after all).
serve_on() {
    local port="$1" i
    write_config "$port"
    setsid /usr/sbin/smbd --foreground --no-process-group --configfile="$conf" \
        </dev/null >"$state/log/smbd.out" 2>&1 &
    echo $! > "$state/smbd.pid"
    setsid /usr/libexec/samba/samba-dcerpcd --foreground --libexec-rpcds --configfile="$conf" \
        </dev/null >"$state/log/dcerpcd.out" 2>&1 &
    echo $! > "$state/dcerpcd.pid"
    (umask 077; printf 'username=%s\npassword=%s\n' "$user" "$password" > "$state/probe.auth")
    for ((i = 0; i < 200; i++)); do
        pid_of_ours "$state/smbd.pid" >/dev/null || break
        if /usr/bin/smbclient -g -L //127.0.0.1 -p "$port" -A "$state/probe.auth" </dev/null 2>/dev/null \
            | grep -q '^Disk|media|'; then
            rm -f "$state/probe.auth"
            return 0
        fi
        sleep 0.1
    done
    rm -f "$state/probe.auth"
    stop_pids "$state/smbd.pid" "$state/dcerpcd.pid"
    return 1
}

# Another program may take a free port before smbd binds it; smbd then stops
# at once, and another port is tried.
ready=
for _ in 1 2 3 4 5; do
    port="${SMB_PORT_WANTED:-$(free_port)}"
    if serve_on "$port"; then
        ready=yes
        break
    fi
    [[ -z "${SMB_PORT_WANTED:-}" ]] || break
done
[[ -n "$ready" ]] || server_unavailable "smbd did not serve on port $port: $(tail -n 5 "$state/log/smbd.out" "$state/log/dcerpcd.out")"
cat > "$state/server.env" <<ENV
SMB_HOST=127.0.0.1
SMB_PORT=$port
SMB_USER=$user
SMB_PASSWORD=$password
ENV
echo "smbd on 127.0.0.1:$port"
