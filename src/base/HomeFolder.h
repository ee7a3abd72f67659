#pragma once

#include <QByteArray>

namespace HomeFolder {
// The user's home as a byte path: $HOME, else the account's home from the
// password database (a session started without HOME), else "/".
QByteArray path();
} // namespace HomeFolder
