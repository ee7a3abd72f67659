#pragma once

#include "files/FileItem.h"

#include <QList>

class PanelController;
class QMimeData;

// Files put on the clipboard as the desktop's file managers expect them:
// text/uri-list plus the "copy" form of x-special/gnome-copied-files.
namespace PanelClipboard {
// The clipboard data for `items` (local files); the caller owns it.
QMimeData* mimeData(const QList<FileItem>& items);
// Replaces the clipboard's contents with `items`.
void copy(const QList<FileItem>& items);
// Copies what the panel's commands would act on; nothing when that is
// nothing, a beep in a folder that is not local.
void copyFrom(const PanelController& panel);
} // namespace PanelClipboard
