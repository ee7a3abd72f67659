# Helpers shared by the SFTP and FTP test server scripts (sourced).

# A server that cannot start: a failure in CI, a skip (no state written) elsewhere.
remote_server_unavailable() {
    echo "server unavailable: $*" >&2
    [[ "${CI:-}" == true ]] && exit 1
    exit 0
}

# Random hexadecimal text of the given length.
random_hex() {
    od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n' | cut -c1-"$1"
}

# A TCP port on 127.0.0.1 that nothing listens on now.
remote_free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to SECONDS for something to accept on 127.0.0.1:PORT.
remote_wait_for_port() {
    local port="$1" seconds="$2" i
    for ((i = 0; i < seconds * 10; i++)); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Stops the process whose pid is in FILE: TERM, then KILL after five seconds.
remote_stop_pid_file() {
    local file="$1" pid i
    [[ -f "$file" ]] || return 0
    pid="$(cat "$file")"
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$file"
}
