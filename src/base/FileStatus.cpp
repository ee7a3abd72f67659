/*
 * Both queries report a failed call as false, whatever its reason, so false does not prove
 * absence.
 */
#include "base/FileStatus.h"

#include <sys/stat.h>

namespace FileStatus {

bool exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

bool isFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace FileStatus
