# Helpers shared by the server scripts (sourced).

# A server that cannot start: a failure in CI, a skip (no state written) elsewhere.
server_unavailable() {
    echo "server unavailable: $*" >&2
    if [[ "${CI:-}" == true ]]; then
        exit 1
    fi
    exit 0
}

# Random hexadecimal text of the given length.
random_hex() {
    od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n' | cut -c1-"$1"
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

# Runs SESSION_SCRIPT STATE inside a private D-Bus session with its own home
# and runtime folder (mode 700) under STATE, and waits up to SECONDS for it
# to write STATE/server.env.
#   start_private_session STATE SESSION_SCRIPT NAME SECONDS
start_private_session() {
    local state="$1" script="$2" name="$3" seconds="$4" i
    HOME="$state/home" XDG_DATA_HOME="$state/home/.local/share" XDG_CONFIG_HOME="$state/home/.config" \
    XDG_RUNTIME_DIR="$state/run" setsid /usr/bin/dbus-run-session -- "$script" "$state" \
        </dev/null >"$state/session.log" 2>&1 &
    echo $! > "$state/session.pid"
    for ((i = 0; i < seconds * 10; i++)); do
        [[ -f "$state/server.env" ]] && { echo "$name up"; return 0; }
        kill -0 "$(cat "$state/session.pid")" 2>/dev/null || break
        sleep 0.1
    done
    server_unavailable "$name did not start: $(tail -5 "$state/session.log")"
}
