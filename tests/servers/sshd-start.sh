#!/bin/bash
# Starts an OpenSSH server for the SFTP tests on a free port of 127.0.0.1:
# its own configuration, host key and pid file under STATE, and a system user
# made for this run with a random password and a key of its own. Writes
# STATE/server.env (PORT, USER, PASSWORD, KEY, HOME) for the tests.
#   sshd-start.sh STATE
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
state="$1"

[[ -x /usr/sbin/sshd ]] || server_unavailable "sshd is not installed (openssh-server)"
[[ "$(id -u)" == 0 ]] || server_unavailable "sshd tests need root to create their user"

"$here/sshd-stop.sh" "$state"
mkdir -p "$state"
chmod 755 "$state"
ssh-keygen -q -t ed25519 -N '' -C quorvane-test-host -f "$state/host_key"
ssh-keygen -q -t ed25519 -N '' -C quorvane-test-client -f "$state/client_key"
cp "$state/client_key.pub" "$state/authorized_keys"
chmod 644 "$state/authorized_keys"

user="qv-sftp-$(random_hex 8)"
# Quotes, a backslash and a space: the password must reach the server unchanged.
password="pw \"q\\ $(random_hex 12)"
mkdir -p "$state/home"
useradd --no-create-home --home-dir "$state/home" --shell /bin/sh --comment "Quorvane SFTP test" "$user" \
    || server_unavailable "cannot create the test user"
echo "$user" > "$state/user"
printf '%s:%s\n' "$user" "$password" | chpasswd || server_unavailable "cannot set the password"
chown "$user:" "$state/home"

port="$(free_port)"
cat > "$state/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $state/host_key
PidFile $state/sshd.pid
AuthorizedKeysFile $state/authorized_keys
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
/usr/sbin/sshd -f "$state/sshd_config" -E "$state/sshd.log" \
    || server_unavailable "sshd did not start: $(tail -n 3 "$state/sshd.log" 2>/dev/null)"
wait_for_port "$port" 10 || server_unavailable "sshd does not listen on $port"

umask 077
{
    echo "PORT=$port"
    echo "USER=$user"
    echo "PASSWORD=$password"
    echo "KEY=$state/client_key"
    echo "HOME=$state/home"
} > "$state/server.env.new"
mv "$state/server.env.new" "$state/server.env"
echo "sshd on 127.0.0.1:$port for $user"
