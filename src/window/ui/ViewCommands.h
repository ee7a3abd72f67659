#pragma once

#include "files/FileItem.h"

#include <QString>

#include <functional>

class CommandContext;
class CommandRegistry;
class PreviewController;
class TextEditorLauncher;

// F3 (viewFile) and F4 (editFile) on the active panel's cursor item. Local
// items go to the preview and to the desktop's text editor; a server file
// goes to `openRemote`, which downloads it and then shows it in the preview
// (no editor) or opens it with the editor named.
namespace ViewCommands {
using OpenRemote = std::function<void(const FileItem& item, const QString& editor)>;

// The editor `openRemote` is asked for by F4: the desktop's default
// application for plain text.
inline const QString textEditor = QStringLiteral("text/plain");

void install(CommandRegistry& commands, CommandContext& context, PreviewController& preview,
             TextEditorLauncher& editor, OpenRemote openRemote);
} // namespace ViewCommands
