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

# Runs a command that edits the system's user database, again for a while
# when it fails: test runs of other worktrees create and remove their users at
# the same moment, and the tools give up at once when the files are locked.
with_user_database() {
    local i
    for ((i = 0; i < 20; i++)); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}

# A private folder (mode 0700, owned by root) for state that a server's test
# user must read with its own rights: OpenSSH reads the user's home and keys
# that way. It lives under /tmp, never below the build folder or $TMPDIR,
# either of which may sit in a folder that user cannot enter (a clone in a
# 0700 home). Prints its path.
#   private_folder_for NAME
private_folder_for() {
    mktemp -d "/tmp/quorvane-$1-XXXXXXXX"
}

# Removes a folder made by private_folder_for (and nothing else).
remove_private_folder() {
    local name="$1" folder="$2"
    [[ "$folder" == /tmp/quorvane-"$name"-* && -d "$folder" && ! -L "$folder" ]] || return 0
    rm -rf -- "$folder"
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

# The pid in PID_FILE when that process still runs and its command line
# names the folder holding the file (every server here is started with its
# state folder among its arguments). A pid file left by a run that was killed
# may name a pid that now belongs to someone else, another worktree's server
# among them: that one is never signalled.
pid_of_ours() {
    local file="$1" pid folder arguments
    [[ -f "$file" ]] || return 1
    pid="$(cat "$file")"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    folder="$(dirname -- "$file")"
    arguments="$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline")" || return 1
    # The folder itself as an argument, or a path inside it ("STATE/" keeps
    # STATE from matching a sibling such as STATE-guest).
    grep -qxF -- "$folder" <<<"$arguments" || grep -qF -- "$folder/" <<<"$arguments" || return 1
    echo "$pid"
}

# Stops every process whose pid file is given, with its process group: all
# are asked at once, and what is still there after 5 s is killed.
stop_pids() {
    local file pid i pids=()
    for file in "$@"; do
        pid="$(pid_of_ours "$file")"
        rm -f "$file"
        [[ -n "$pid" ]] || continue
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

# The configuration of a private system bus at STATE/system-bus that lets
# everyone own and reach every name: only the test's own daemons are on it.
#   write_system_bus_conf STATE
write_system_bus_conf() {
    cat > "$1/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$1/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
}

# Starts the bus write_system_bus_conf described, in the background, points
# DBUS_SYSTEM_BUS_ADDRESS at it and waits (5 s at most) for its socket.
#   start_system_bus STATE
start_system_bus() {
    local i
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$1/system-bus"
    /usr/bin/dbus-daemon --config-file="$1/system-bus.conf" --nofork --nopidfile &
    for ((i = 0; i < 50; i++)); do
        [[ -S "$1/system-bus" ]] && break
        sleep 0.1
    done
}
