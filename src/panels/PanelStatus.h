#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class PanelModel;

namespace PanelStatus {
// The status line under a panel's table: with marks, "N marked — BYTES";
// otherwise "N folders, N files — BYTES" of the visible rows, followed by
// " — FREE free" when `freeBytes` is given. While the quick filter is set,
// "N of M shown — " comes first. Counts are plain numbers.
QString text(const PanelModel& model, std::optional<qint64> freeBytes);

// Space an unprivileged user may still write on the volume holding `path`;
// nothing when it cannot be read.
std::optional<qint64> freeSpace(const QByteArray& path);
} // namespace PanelStatus
