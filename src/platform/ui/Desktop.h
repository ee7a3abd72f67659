#pragma once

#include "base/Location.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>

// What the desktop does for the window: the file manager, the terminal and the
// launcher's badge.
namespace Desktop {
// Asks the desktop's file manager (org.freedesktop.FileManager1.ShowItems on
// the session bus) to show and select `items`. Where no file manager answers,
// `fallbackFolder` is opened with the desktop's default application through
// `open` instead (true when it could). `failed` runs when neither worked.
// Returns at once; the answer comes later.
void reveal(const QList<Location>& items, const Location& fallbackFolder,
            std::function<bool(const QUrl&)> open = {}, std::function<void()> failed = {});

// The items as the file-manager call wants them: file URIs with every byte of
// the path that is not plain ASCII percent-encoded, so any name gets across.
QStringList itemUris(const QList<Location>& items);

// Starts the user's terminal ($TERMINAL, else x-terminal-emulator) with
// `folder` as its working folder and does not wait for it. $TERMINAL names a
// program (looked up on PATH), never a shell command. With a `command` (a
// program and its arguments) the terminal runs it, handed over after "-e"
// as separate arguments, the way x-terminal-emulator takes it. Throws Error
// when no terminal program is found or the folder cannot be entered.
void openTerminal(const QByteArray& folder, const QList<QByteArray>& command = {});

// Shows `count` on the program's launcher entry (com.canonical.Unity.
// LauncherEntry, read by KDE's task manager and common docks); 0 hides it.
void setLauncherCount(int count);
} // namespace Desktop
