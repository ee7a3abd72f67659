/*
 * An empty HOME counts as unset and leads to the account lookup; the result is never empty.
 */
#include "base/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

namespace HomeFolder {
QByteArray path() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd* entry = ::getpwuid(::getuid()))
            home = QByteArray(entry->pw_dir);
    }
    return home.isEmpty() ? QByteArray("/") : home;
}
} // namespace HomeFolder
