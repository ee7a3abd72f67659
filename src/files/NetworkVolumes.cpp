/*
 * Decides from the kernel's mount table whether a path lies on a network file system. Both public
 * queries start with currentMounts(), which reads the table and has parseMountInfo() turn it into
 * entries; mountPoints() then filters these by type, while contains() looks for the one entry that
 * holds the path. Paths are compared as text, and a network file system mounted at "/" is not
 * counted by either query.
 */
#include "files/NetworkVolumes.h"

#include <QFile>

#include <array>

namespace {
// The kernel writes space, tab, line feed and backslash in paths as \ooo.
QByteArray unescape(const QByteArray& field) {
    if (!field.contains('\\'))
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Three characters must follow the backslash. "/my\040disk" becomes "/my disk", as octal
        // 040 is 32, the space; a backslash without three octal digits after it is copied as it
        // is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                // Skips the digits; the loop's own increment skips the backslash.
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QByteArray withoutTrailingSlashes(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool isBelowOrAt(const QByteArray& path, const QByteArray& mountPoint) {
    if (mountPoint == "/")
        return path.startsWith('/');
    // The byte after the prefix must be a slash, or "/mnt/nas2" would count as lying below
    // "/mnt/nas".
    return path == mountPoint || (path.startsWith(mountPoint) && path.size() > mountPoint.size() &&
                                  path[mountPoint.size()] == '/');
}
} // namespace

QList<NetworkVolumes::Mount> NetworkVolumes::parseMountInfo(const QByteArray& text) {
    QList<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the type can be found only by way of the lone
        // dash. The search starts behind the six fixed fields, where a dash may be a value.
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 6 || dash < 0 || dash + 1 >= fields.size())
            continue;
        Mount mount;
        // Unescaping has to wait until the line is split, since a decoded space would look like a
        // field separator.
        mount.mountPoint = unescape(fields[4]);
        mount.type = unescape(fields[dash + 1]);
        if (dash + 2 < fields.size())
            mount.source = unescape(fields[dash + 2]);
        if (mount.mountPoint.isEmpty() || mount.type.isEmpty())
            continue;
        mounts.append(std::move(mount));
    }
    return mounts;
}

// The whole type must match, subtype included: "fuse.sshfs" is a network type, plain "fuse" is
// not.
bool NetworkVolumes::isNetworkType(const QByteArray& type) {
    static const std::array<const char*, 16> types{
        "nfs",           "nfs4",        "cifs",       "smb3",
        "smbfs",         "9p",          "afs",        "ceph",
        "glusterfs",     "davfs",       "fuse.sshfs", "fuse.gvfsd-fuse",
        "fuse.smbnetfs", "fuse.rclone", "fuse.s3fs",  "fuse.curlftpfs",
    };
    for (const char* t : types)
        if (type == t)
            return true;
    return false;
}

QByteArrayList NetworkVolumes::networkMountPoints(const QList<Mount>& mounts) {
    QByteArrayList points;
    for (const Mount& mount : mounts)
        if (isNetworkType(mount.type) && mount.mountPoint != "/")
            points.append(mount.mountPoint);
    return points;
}

bool NetworkVolumes::holdsNetworkPath(const QList<Mount>& mounts, const QByteArray& rawPath) {
    const QByteArray path = withoutTrailingSlashes(rawPath);
    const Mount* best = nullptr;
    for (const Mount& mount : mounts) {
        const QByteArray point = withoutTrailingSlashes(mount.mountPoint);
        if (!isBelowOrAt(path, point))
            continue;
        // With "/mnt/nas" as nfs and "/mnt/nas/disk" as ext4, "/mnt/nas/disk/x" belongs to the
        // longer one and is local. Using >= rather than > lets a later mount on the same point
        // win.
        if (!best || point.size() >= withoutTrailingSlashes(best->mountPoint).size())
            best = &mount;
    }
    // No entry holds a relative path, so the answer for one is false.
    return best && best->mountPoint != "/" && isNetworkType(best->type);
}

QList<NetworkVolumes::Mount> NetworkVolumes::currentMounts() {
    // /proc files report a size of 0, so read to the end instead of by size.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable table counts as one without mounts, so every location is then reported as not
    // on a network.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return parseMountInfo(file.readAll());
}

QByteArrayList NetworkVolumes::mountPoints() {
    return networkMountPoints(currentMounts());
}

bool NetworkVolumes::contains(const Location& location) {
    if (!location.isLocal() || location.path().isEmpty())
        return false;
    return holdsNetworkPath(currentMounts(), location.path());
}
