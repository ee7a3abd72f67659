#pragma once

#include <QByteArray>
#include <QString>

// A server path as messages show it: its bytes read as UTF-8, which is what
// servers send names in.
inline QString shown(const QByteArray& path) {
    return QString::fromUtf8(path);
}
