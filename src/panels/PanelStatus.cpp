/*
 * Formats the status line from the model's rows and, separately, reads free space from the file
 * system. The two functions do not call each other: the caller decides whether to measure and
 * passes the number in.
 */
#include "panels/PanelStatus.h"

#include "base/ByteCountFormatter.h"
#include "panels/PanelModel.h"

#include <sys/statvfs.h>

namespace {
// Only a count of exactly 1 drops the "s": 0 files, 1 file, 2 files.
QString counted(int count, const QString& noun) {
    return QString::number(count) + QLatin1Char(' ') + noun +
           (count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

QString PanelStatus::text(const PanelModel& model, std::optional<qint64> freeBytes) {
    static const QString dash = QStringLiteral(" \u2014 ");
    // First, where it is not cut off: why rows are missing.
    const QString filtered = model.filter().isActive()
                                 ? QString::number(model.itemRowCount()) + QStringLiteral(" of ") +
                                       QString::number(model.unfilteredRowCount()) +
                                       QStringLiteral(" shown") + dash
                                 : QString();
    if (model.markedCount() > 0) {
        const QList<FileItem> marked = model.markedItems();
        return filtered + QString::number(marked.size()) + QStringLiteral(" marked") + dash +
               ByteCountFormatter::format(model.byteTotal(marked));
    }
    int folders = 0;
    int files = 0;
    qint64 bytes = 0;
    // Starting at 1 keeps the parent row out of the folder count.
    for (int row = model.hasParentRow() ? 1 : 0; row < model.count(); ++row) {
        const FileItem& item = model.item(row);
        if (item.isDirectory) {
            ++folders;
            // An unmeasured folder adds 0 here, so the total can rise as sizes arrive.
            bytes += model.folderSizes().value(item.name, 0);
        } else {
            ++files;
            bytes += item.size;
        }
    }
    QString line = filtered + counted(folders, QStringLiteral("folder")) + QStringLiteral(", ") +
                   counted(files, QStringLiteral("file")) + dash +
                   ByteCountFormatter::format(bytes);
    if (freeBytes)
        line += dash + ByteCountFormatter::format(*freeBytes) + QStringLiteral(" free");
    return line;
}

std::optional<qint64> PanelStatus::freeSpace(const QByteArray& path) {
    struct statvfs info {};
    if (::statvfs(path.constData(), &info) != 0)
        return std::nullopt;
    // The available blocks are counted in units of f_frsize, and both factors are widened before
    // multiplying: 1,000 blocks of 4,096 bytes give 4,096,000.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
