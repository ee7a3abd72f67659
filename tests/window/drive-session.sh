#!/bin/bash
# Runs a test program the way a desktop session sees drives: inside a mount
# namespace of its own where udev and udisks2 run (with a private system
# bus), so that disk images the test attaches and mounts through udisks show
# up under /media for it alone. udev and udisks also get a network namespace
# of their own: udev's event broadcast stays between the two of them, and
# the udev rules here act only on loop devices backed by this run's images,
# never on the machine's other block devices.
# Tells the program through QUORVANE_DRIVE_STATE where to keep its images.
#   drive-session.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../servers/server-kit.sh"

udevd=/lib/systemd/systemd-udevd
udisksd=/usr/libexec/udisks2/udisksd

if [[ "${1:-}" == --daemons ]]; then
    # Inside both namespaces: the bus, udev, udisks. They end with the
    # group, and also once the test's side is gone (a run killed on a
    # timeout never gets to stop them).
    state="$2"
    watched="$3"
    /usr/sbin/ip link set lo up
    start_system_bus "$state"
    "$udevd" &
    # udisks learns of new devices from udev's events: udev listens first.
    for ((i = 0; i < 100; i++)); do
        [[ -S /run/udev/control ]] && break
        sleep 0.1
    done
    "$udisksd" &
    while kill -0 "$watched" 2>/dev/null; do
        sleep 1
    done
    kill $(jobs -p) 2>/dev/null
    wait
    exit 0
fi

if [[ "${1:-}" == --inside ]]; then
    # Inside the mount namespace: fresh /run (udev's and udisks's state) and
    # /media, and the rules below in place of the system's.
    state="$2"
    shift 2
    mount -t tmpfs -o mode=755 tmpfs /run || exit 1
    mount -t tmpfs -o mode=755 tmpfs /media || exit 1
    mkdir -p "$state/rules"
    # Block devices keep the ownership and mode they have; only this run's
    # images are probed for their file systems, which is what udisks reads.
    cat > "$state/rules/50-quorvane-test.rules" <<RULES
SUBSYSTEM=="block", GROUP="disk", MODE="0660"
SUBSYSTEM!="block", GOTO="end"
KERNEL!="loop*", GOTO="end"
ATTR{loop/backing_file}!="$state/*", GOTO="end"
IMPORT{builtin}="blkid"
LABEL="end"
RULES
    for rules in /usr/lib/udev/rules.d /etc/udev/rules.d; do
        [[ -d "$rules" ]] && { mount --bind "$state/rules" "$rules" || exit 1; }
    done
    write_system_bus_conf "$state"
    setsid /usr/bin/unshare --net "$0" --daemons "$state" "$$" </dev/null >"$state/daemons.log" 2>&1 &
    daemons=$!
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/system-bus"
    up=no
    for ((i = 0; i < 300; i++)); do
        if [[ -S "$state/system-bus" ]] &&
            /usr/bin/dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.UDisks2 2>/dev/null |
            grep -q 'boolean true'; then
            up=yes
            break
        fi
        sleep 0.1
    done
    status=1
    if [[ "$up" == yes ]]; then
        QUORVANE_DRIVE_STATE="$state" "$@"
        status=$?
    else
        echo "udisks did not start: $(tail -5 "$state/daemons.log")" >&2
        [[ "${CI:-}" == true ]] || { "$@"; status=$?; }
    fi
    kill -TERM -- "-$daemons" 2>/dev/null
    wait "$daemons" 2>/dev/null
    # Whatever a failed test left mounted or attached goes with it.
    awk '{print $2}' /proc/self/mounts | grep '^/media/' | sort -r | xargs -r umount -l 2>/dev/null
    for device in $(/usr/sbin/losetup -n -O NAME,BACK-FILE -l | awk -v s="$state/" 'index($2, s) == 1 {print $1}'); do
        /usr/sbin/losetup -d "$device"
    done
    exit "$status"
fi

# Listing the tests needs none of this.
for argument in "$@"; do
    [[ "$argument" == --gtest_list_tests ]] && exec "$@"
done
missing=""
for tool in "$udevd" "$udisksd" /usr/bin/udisksctl /usr/bin/dbus-daemon /usr/bin/dbus-send /usr/bin/unshare /usr/sbin/ip \
    /usr/sbin/losetup /usr/sbin/mkfs.ext4; do
    [[ -x "$tool" ]] || missing="$missing $tool"
done
[[ -n "$missing" ]] &&
    missing="not installed:$missing (Debian packages udev, udisks2, dbus-daemon, util-linux, iproute2, e2fsprogs)"
# Namespaces, loop devices and mounts are root's.
[[ "$(id -u)" == 0 ]] || missing="not root"
if [[ -n "$missing" ]]; then
    echo "$missing" >&2
    [[ "${CI:-}" == true ]] && exit 1
    exec "$@"
fi
state="$(mktemp -d /tmp/quorvane-drives-XXXXXXXX)"
/usr/bin/unshare --mount --propagation private "$0" --inside "$state" "$@"
status=$?
rm -rf -- "$state"
exit "$status"
