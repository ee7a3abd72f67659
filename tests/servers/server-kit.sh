# Helpers shared by the server scripts (sourced).

# A server that cannot start: a failure in CI, a skip (no state written) elsewhere.
server_unavailable() {
    echo "server unavailable: $*" >&2
    if [[ "${CI:-}" == true ]]; then
        exit 1
    fi
    exit 0
}

# A TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to SECONDS for something to accept on 127.0.0.1:PORT.
wait_for_port() {
    local port="$1" seconds="$2" i
    for ((i = 0; i < seconds * 10; i++)); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Stops every process whose pid file is given, with its process group: all
# are asked at once, and what is still there after 5 s is killed.
stop_pids() {
    local file pid i pids=()
    for file in "$@"; do
        [[ -f "$file" ]] || continue
        pid="$(cat "$file")"
        rm -f "$file"
        pids+=("$pid")
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for ((i = 0; i < 50; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null
    done
    return 0
}
