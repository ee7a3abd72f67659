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
class QPdfDocument;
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
    // PDF documents: opened here and their first page drawn here, as QtPdf
    // parses and draws on the calling thread; the window is handed only a
    // picture of the page. The document is kept for drawing other pages,
    // again off the main thread.
    std::shared_ptr<QPdfDocument> pdf;
    int pageCount = 0;
    QImage page;
    // Folders.
    FolderSize folderSize;
    // Everything: name, type, size, dates, permissions and owner.
    QStringList facts;
    QString error;
};

namespace PreviewLoad {
// Examines and decodes `location`, then hands the result to `deliver` on
// `context`'s thread, unless the ticket was cancelled by then (or `context`
// is gone). `pool` schedules the work, so it bounds how much runs at once;
// the work itself runs on a thread of Qt's global pool (see the source).
// `fit`: the size the fitted image is made for.
void start(QThreadPool& pool, QObject* context, const Location& location, QSize fit,
           const PreviewTicket& ticket, std::function<void(PreviewContent)> deliver);
// Opens a local file for Qt's readers by its path's bytes, so a name that is
// not valid UTF-8 reads too. Null when it cannot be opened.
std::unique_ptr<QFile> open(const QByteArray& path);
// The same, on the calling thread.
PreviewContent load(const Location& location, QSize fit, const PreviewTicket& ticket);
// Draws page `page` of `document` fitted into `fit`.
QImage renderPage(QPdfDocument& document, int page, QSize fit);
// The same on `pool`, handed to `deliver` on `context`'s thread unless the
// ticket was cancelled by then.
void startPage(QThreadPool& pool, QObject* context, std::shared_ptr<QPdfDocument> document,
               int page, QSize fit, const PreviewTicket& ticket,
               std::function<void(int page, QImage image)> deliver);
// Lets go of what a result holds on another thread: a 24-megapixel picture
// takes about 10 ms to give back to the system, too long for the main one.
void release(PreviewContent&& content);
void release(QImage&& image);
} // namespace PreviewLoad
