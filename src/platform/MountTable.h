#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The system's mount table: what is mounted where, read afresh on every call.
// The places menu and the network-volume test both read it from here.
namespace MountTable {
struct Mount {
    QByteArray mountPoint;
    QByteArray type;
    // What is mounted: a device path, "server:/export", "//host/share".
    QByteArray source = {};
    // The volume's label; empty when it has none or labels were not looked up
    // (see withLabels()).
    QString label = {};
};

// The mounts of this process's mount namespace, in the system's order (a
// later mount on the same point lies on top). Empty when the table cannot
// be read.
QList<Mount> current();
// One entry per well-formed line of /proc/self/mountinfo, escapes undone.
QList<Mount> parseMountInfo(const QByteArray& text);
// `mounts` with the label of every mount whose source is a labelled device,
// found among the links of `labelFolder` (udev's /dev/disk/by-label, whose
// link names escape unsafe bytes as "\xNN").
QList<Mount> withLabels(QList<Mount> mounts, const QByteArray& labelFolder = "/dev/disk/by-label");
} // namespace MountTable
