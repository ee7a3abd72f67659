/*
 * Puts file items on the clipboard in the two formats mimeData builds, with copyFrom checking the
 * panel's folder and items before copy replaces the contents.
 */
#include "panels/ui/PanelClipboard.h"

#include "panels/PanelController.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

namespace PanelClipboard {

QMimeData* mimeData(const QList<FileItem>& items) {
    // Written by hand from Location::toUrl: the path's bytes are already
    // percent-encoded there, and no decoding step may touch them.
    QByteArray uriList;
    // The action word comes first and each address follows a newline, so two items give copy,
    // address, address on three lines with no newline at the end.
    QByteArray copied("copy");
    for (const FileItem& item : items) {
        const QByteArray encoded = item.url.toUrl().toEncoded();
        uriList += encoded + "\r\n";
        copied += '\n' + encoded;
    }
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/uri-list"), uriList);
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    return mime;
}

void copy(const QList<FileItem>& items) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // The clipboard takes ownership of the data, so nothing here deletes it.
    clipboard->setMimeData(mimeData(items));
}

void copyFrom(const PanelController& panel) {
    if (!panel.currentURL().isLocal()) {
        QApplication::beep();
        return;
    }
    const QList<FileItem> items = panel.operationItems();
    if (!items.isEmpty())
        copy(items);
}

} // namespace PanelClipboard
