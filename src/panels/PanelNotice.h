#pragma once

#include <QString>

// The line a panel shows above its status line when it moved by itself:
// the folder it showed went away under it (deleted by another program, or
// the copy of an opened archive deleted), so it now shows another one. Said
// in the panel, without a dialog, so that nobody sends a copy or a delete to
// a folder they did not choose without knowing it. Arguments are display
// forms (PanelController::display).
namespace PanelNotice {
// "“/data/x/y” went away; showing “/data/x”"
QString folderWentAway(const QString& gone, const QString& shown);
// "The unpacked copy of “/data/a.zip” went away; showing “/data”"
QString archiveCopyWentAway(const QString& archive, const QString& shown);
// The listing of a folder stopped before its end (Escape, or a read
// failure), so the rows shown are only part of it:
// "Only part of “/data/big” was read"
QString folderPartlyRead(const QString& folder);
} // namespace PanelNotice
