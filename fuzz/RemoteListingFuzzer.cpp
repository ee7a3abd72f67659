// Feeds arbitrary bytes to the listing parser. Besides not crashing, every
// entry it returns must carry a name that is safe as one local path component,
// and decoding client escapes must never create a slash or NUL.
#include "servers/RemoteListing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QDateTime now(QDate(2026, 1, 2), QTime(3, 4));
    for (const RemoteEntry& entry : RemoteListing::parse(text, now)) {
        if (!RemoteListing::isSafeName(entry.name) || (entry.isDirectory && entry.isSymlink) ||
            entry.size < 0)
            std::abort();
    }
    const QByteArray decoded = RemoteListing::decodeClientEscapes(text);
    if (decoded.count('/') != text.count('/') || decoded.count('\0') != text.count('\0'))
        std::abort();
    return 0;
}
