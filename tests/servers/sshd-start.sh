#!/bin/bash
# Starts an OpenSSH server for the SFTP tests on a free port of 127.0.0.1:
# its own configuration, host key and pid file under STATE, and a system user
# made for this run with a random password and a key of its own. Writes
# STATE/server.env (PORT, USER, PASSWORD, KEY, HOME) for the tests.
#   sshd-start.sh STATE
# The user's home and authorized_keys are read by sshd with that user's
# rights, so they live in a private folder under /tmp that only this user may
# pass through (STATE may sit in a clone the user cannot enter); the path is
# kept in STATE/private for sshd-stop.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
state="$1"

[[ -x /usr/sbin/sshd ]] || server_unavailable "sshd is not installed (openssh-server)"
[[ "$(id -u)" == 0 ]] || server_unavailable "sshd tests need root to create their user"

"$here/sshd-stop.sh" "$state"
mkdir -p "$state"
chmod 700 "$state"
ssh-keygen -q -t ed25519 -N '' -C quorvane-test-host -f "$state/host_key"
ssh-keygen -q -t ed25519 -N '' -C quorvane-test-client -f "$state/client_key"

# A name of its own per run: several worktrees run these tests at once.
user="qv-sftp-$(random_hex 8)"
# Quotes, a backslash and a space: the password must reach the server unchanged.
password="pw \"q\\ $(random_hex 12)"
private="$(private_folder_for sftp)" || server_unavailable "cannot make a folder under /tmp"
echo "$private" > "$state/private"
home="$private/home"
echo "$user" > "$state/user"
with_user_database useradd --no-create-home --home-dir "$home" --shell /bin/sh \
    --comment "Quorvane SFTP test" "$user" || server_unavailable "cannot create the test user"
set_password() { printf '%s:%s\n' "$user" "$password" | chpasswd; }
with_user_database set_password || server_unavailable "cannot set the password"
# Only the test user's own group may pass through the private folder; it
# cannot list it, and no one else can enter it at all.
chgrp "$(id -g "$user")" "$private"
chmod 0710 "$private"
mkdir "$home"
chown "$user:" "$home"
cp "$state/client_key.pub" "$private/authorized_keys"
chmod 644 "$private/authorized_keys"

# Another program may take a free port before sshd binds it; sshd then exits
# at once, and another port is tried.
started=
for _ in 1 2 3 4 5; do
    port="$(free_port)"
    cat > "$state/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $state/host_key
PidFile $state/sshd.pid
AuthorizedKeysFile $private/authorized_keys
AllowUsers $user
PermitRootLogin no
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
StrictModes no
MaxStartups 200
MaxSessions 200
MaxAuthTries 6
Subsystem sftp internal-sftp
CONFIG
    mkdir -p /run/sshd
    if /usr/sbin/sshd -f "$state/sshd_config" -E "$state/sshd.log"; then
        started=yes
        break
    fi
done
[[ -n "$started" ]] || server_unavailable "sshd did not start: $(tail -n 3 "$state/sshd.log" 2>/dev/null)"
wait_for_port "$port" 10 || server_unavailable "sshd does not listen on $port"

umask 077
{
    echo "PORT=$port"
    echo "USER=$user"
    echo "PASSWORD=$password"
    echo "KEY=$state/client_key"
    echo "HOME=$home"
} > "$state/server.env.new"
mv "$state/server.env.new" "$state/server.env"
echo "sshd on 127.0.0.1:$port for $user"
