#pragma once

#include <QString>

// The one byte-count formatter of the project: decimal units the way desktop
// file managers show file sizes ("999 bytes", "2 KB", "1.5 MB", "1.23 GB").
namespace ByteCountFormatter {
QString format(qint64 bytes);
}
