# Sourced by the scripts that drive the real program on a virtual X display:
#   source "$(dirname "$0")/../kit/real-display.sh"
#   display_session NAME [SCREEN]      (SCREEN: WIDTHxHEIGHT, default 1400x900)
# gives the script a world of its own in a fresh temporary folder `$work`:
# home, XDG folders, TMPDIR and runtime folder inside it; an X display of
# its own (Xvfb chooses a free number and reports it, so runs started at the
# same moment never share one); and openbox managing it. `$state` is the
# path for QUORVANE_INTROSPECT. The program's process goes in `$pid` so that
# the cleanup ends it; a script that needs more cleaning defines
# `session_cleanup`, which runs once the program has ended.
#
# Helpers: fail MESSAGE (with the state file and the logs), eventually
# COMMAND... (polls for 60 s: the machine may be busy), expect_line LINE and
# expect_match REGEX (wait for the state file to show it), windows (the
# program's visible windows), has_windows N, dialog_focused (with the main
# window's id in `$main`), wm_ready, quit_by_keys.

pid=
session_wm=
session_xvfb=

session_stop() {
    for p in "$@"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
}

# The program ends before the script's own cleanup: a folder it still holds
# open cannot be unmounted, and the removal below would then meet a mount.
session_end() {
    session_stop $pid
    if declare -F session_cleanup >/dev/null; then
        session_cleanup || true
    fi
    session_stop $session_wm $session_xvfb
    [ -n "${work:-}" ] && rm -rf "$work"
}

fail() {
    echo "FAIL: $*" >&2
    [ -f "${state:-}" ] && sed 's/^/  state: /' "$state" >&2
    for log in out wm xvfb; do
        [ -s "$work/$log.log" ] && sed "s/^/  $log: /" "$work/$log.log" >&2
    done
    [ -n "$pid" ] && echo "  windows of the program: $(windows 2>/dev/null)" >&2
    exit 1
}

eventually() {
    for _ in $(seq 600); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for: $*"
}

state_has() { [ -f "$state" ] && grep -q "$@" "$state"; }
expect_line() { eventually state_has -xF -- "$1"; }
expect_match() { eventually state_has -E -- "$1"; }

# Ctrl+Q to the focused window: the program ends, with status 0.
quit_by_keys() {
    xdotool key ctrl+q
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not quit"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" = 0 ] || fail "the program exited with status $status"
}

windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
has_windows() { [ "$(windows)" -ge "$1" ]; }
# A second window of the program (a dialog) is shown and has the keyboard
# focus: keys sent before that would reach the main window instead.
dialog_focused() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [ "$focus" != "$main" ] && xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx -- "$focus"
}
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
session_has_display() { [ -s "$work/display" ]; }

display_session() {
    local name=$1 screen=${2:-1400x900}
    work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-$name-XXXXXXXX")
    trap session_end EXIT
    state=$work/state

    export HOME=$work/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
    export XDG_DATA_HOME=$HOME/.local/share
    export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
    export QT_QPA_PLATFORM=xcb
    # No desktop session bus: the program must work without one.
    unset DBUS_SESSION_BUS_ADDRESS
    mkdir -p "$XDG_CONFIG_HOME/quorvane" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$TMPDIR" \
        "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"

    Xvfb -displayfd 5 -screen 0 "${screen}x24" -nolisten tcp 5>"$work/display" \
        2>"$work/xvfb.log" &
    session_xvfb=$!
    eventually session_has_display
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    # The window manager first, so that it manages the program's windows
    # from the start. On a busy machine openbox has been seen failing to
    # open a display that had just said it was ready: it is started again.
    local tries
    for tries in 1 2 3; do
        openbox --sm-disable >>"$work/wm.log" 2>&1 &
        session_wm=$!
        for _ in $(seq 600); do
            wm_ready && return 0
            kill -0 "$session_wm" 2>/dev/null || break
            sleep 0.1
        done
        wm_ready && return 0
        kill -0 "$session_wm" 2>/dev/null && fail "the window manager did not start"
        wait "$session_wm" 2>/dev/null || true
        session_wm=
        sleep 1
    done
    fail "the window manager could not open the display ($tries tries)"
}
