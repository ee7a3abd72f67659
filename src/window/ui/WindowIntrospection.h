#pragma once

#include <QByteArray>
#include <QObject>

class MainWindowController;

// For tests that drive the real program on a display: keeps a small text file
// describing what the window shows (active panel, each panel's folder, cursor,
// rows, marked names and notice, the show-hidden setting), rewritten after
// every change. Installed only when QUORVANE_INTROSPECT names the file.
class WindowIntrospection : public QObject {
    Q_OBJECT
public:
    WindowIntrospection(MainWindowController& window, QByteArray path);

    // The file's text: "key=value" lines; names within a row list are joined
    // with "/" (a character no file name holds).
    QByteArray describe() const;
    void write() const;

private:
    MainWindowController& m_window;
    QByteArray m_path;
};
