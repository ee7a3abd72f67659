#!/bin/bash
# Starts pyftpdlib for the FTP tests on a free port of 127.0.0.1 with one user
# and a random password. Writes STATE/server.env (PORT, USER, PASSWORD, ROOT).
#   ftp-start.sh STATE
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
state="$1"

# Debian's interpreter: a python3 earlier on PATH may not see Debian's modules.
python=/usr/bin/python3
"$python" -c 'import pyftpdlib' 2>/dev/null || server_unavailable "pyftpdlib is missing (python3-pyftpdlib)"

"$here/ftp-stop.sh" "$state"
mkdir -p "$state/root"
umask 077
user="qvftp"
password="pw \"q\\ $(random_hex 12)"
printf '%s\n' "$password" > "$state/password"

setsid "$python" "$here/ftp-server.py" "$state/root" "$user" "$state/password" "$state/port" \
    > "$state/ftp.log" 2>&1 < /dev/null &
echo $! > "$state/ftp.pid"
for ((i = 0; i < 100; i++)); do
    [[ -f "$state/port" ]] && break
    kill -0 "$(cat "$state/ftp.pid")" 2>/dev/null || break
    sleep 0.1
done
[[ -f "$state/port" ]] || server_unavailable "the FTP server did not start: $(tail -n 3 "$state/ftp.log")"
port="$(cat "$state/port")"
wait_for_port "$port" 10 || server_unavailable "the FTP server does not listen on $port"

{
    echo "PORT=$port"
    echo "USER=$user"
    echo "PASSWORD=$password"
    echo "ROOT=$state/root"
} > "$state/server.env.new"
mv "$state/server.env.new" "$state/server.env"
echo "FTP on 127.0.0.1:$port for $user"
