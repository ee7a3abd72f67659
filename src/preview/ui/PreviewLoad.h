#pragma once

#include "base/Location.h"
#include "files/FolderSize.h"
#include "preview/PreviewTicket.h"
#include "preview/PreviewType.h"
#include "preview/TextBlockReader.h"

#include <QImage>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;
class QObject;
class QThreadPool;

// What the background half of the preview found out about one item.
struct PreviewContent {
    Location location;
    PreviewType type;
    // Images: the picture upright (EXIF orientation applied) and a copy
    // already scaled to the window, so the main thread never scales 24
    // megapixels. `animated`: several frames, played by QMovie.
    QImage image;
    QImage fitted;
    bool animated = false;
    // Text, and the hex view of every file.
    std::shared_ptr<TextBlockReader> reader;
    TextBlockReader::Block firstBlock;
    // Folders.
    FolderSize folderSize;
    // Everything: name, type, size, dates, permissions and owner.
    QStringList facts;
    QString error;
};

namespace PreviewLoad {
// Examines and decodes `location` on `pool`, then hands the result to
// `deliver` on `context`'s thread, unless the ticket was cancelled by then
// (or `context` is gone). `fit`: the size the fitted image is made for.
void start(QThreadPool& pool, QObject* context, const Location& location, QSize fit,
           const PreviewTicket& ticket, std::function<void(PreviewContent)> deliver);
// Opens a local file for Qt's readers by its path's bytes, so a name that is
// not valid UTF-8 reads too. Null when it cannot be opened.
std::unique_ptr<QFile> open(const QByteArray& path);
// The same, on the calling thread.
PreviewContent load(const Location& location, QSize fit, const PreviewTicket& ticket);
} // namespace PreviewLoad
