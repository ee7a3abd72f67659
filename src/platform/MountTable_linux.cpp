#include "platform/MountTable.h"

#include <QFile>
#include <QHash>

#include <climits>
#include <cstdlib>

#include <dirent.h>

namespace {
// The kernel writes space, tab, line feed and backslash in paths as \ooo.
QByteArray unescapeOctal(const QByteArray& field) {
    if (!field.contains('\\'))
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// udev writes the bytes of a label that are unsafe in a file name as \xNN.
QByteArray unescapeHex(const QByteArray& name) {
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int byte = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return out;
}

QByteArray resolved(const QByteArray& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : QByteArray();
}
} // namespace

namespace MountTable {

QList<Mount> current() {
    // /proc files report a size of 0, so read to the end instead of by size.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return parseMountInfo(file.readAll());
}

QList<Mount> parseMountInfo(const QByteArray& text) {
    QList<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 6 || dash < 0 || dash + 1 >= fields.size())
            continue;
        Mount mount;
        mount.mountPoint = unescapeOctal(fields[4]);
        mount.type = unescapeOctal(fields[dash + 1]);
        if (dash + 2 < fields.size())
            mount.source = unescapeOctal(fields[dash + 2]);
        if (mount.mountPoint.isEmpty() || mount.type.isEmpty())
            continue;
        mounts.append(std::move(mount));
    }
    return mounts;
}

QList<Mount> withLabels(QList<Mount> mounts, const QByteArray& labelFolder) {
    DIR* dir = ::opendir(labelFolder.constData());
    if (!dir)
        return mounts; // no labelled devices (a container, say)
    // The device each label's link leads to.
    QHash<QByteArray, QString> labelOf;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray device = resolved(labelFolder + '/' + name);
        if (!device.isEmpty())
            labelOf.insert(device, QString::fromUtf8(unescapeHex(name)));
    }
    ::closedir(dir);
    for (Mount& mount : mounts) {
        if (!mount.source.startsWith('/'))
            continue;
        const auto found = labelOf.constFind(resolved(mount.source));
        if (found != labelOf.constEnd())
            mount.label = *found;
    }
    return mounts;
}

} // namespace MountTable
