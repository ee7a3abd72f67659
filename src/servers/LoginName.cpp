#include "servers/LoginName.h"

#include <QByteArray>

#include <pwd.h>
#include <unistd.h>

QString currentLoginName() {
    // The password database, not $USER: a shell may have changed that.
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}
