#include "app/AppInfo.h"
#include "app/CommandLine.h"
#include "app/CommandLineModes.h"
#include "app/ui/AppDelegate.h"
#include "platform/ui/IconTheme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <memory>

namespace {
// Held for the whole windowed run, as the application's other objects expect.
QApplication* app = nullptr;
std::unique_ptr<AppDelegate> delegate;
} // namespace

int main(int argc, char** argv) {
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);

    switch (commandLine.mode) {
    case CommandLine::Mode::selftest: {
        QCoreApplication core(argc, argv);
        return CommandLineModes::runSelfTest();
    }
    case CommandLine::Mode::discover: {
        QCoreApplication core(argc, argv);
        return CommandLineModes::runDiscover();
    }
    case CommandLine::Mode::smbShares: {
        QCoreApplication core(argc, argv);
        return CommandLineModes::runSmbShares(commandLine);
    }
    case CommandLine::Mode::help:
        return CommandLineModes::runHelp();
    case CommandLine::Mode::version:
        return CommandLineModes::runVersion();
    case CommandLine::Mode::window:
        break;
    }

    QApplication application(argc, argv);
    // Before the first icon is looked up: Qt keeps what it found.
    IconTheme::useFallbackWhenUnset();
    // The short name stays: it is the X11 window class the desktop entry's
    // StartupWMClass names.
    QApplication::setApplicationName(QStringLiteral("quorvane"));
    // No display name: Qt would append it to every window title on X11 and
    // Wayland, and the main window's "Quorvane — 1 job" would read
    // "Quorvane — 1 job — Quorvane". The windows name the program themselves.
    QApplication::setOrganizationName(QStringLiteral("quorvane"));
    // The desktop entry's name without ".desktop": Wayland compositors and
    // docks match the window to its entry (and so its icon) by it.
    QApplication::setDesktopFileName(QString::fromLatin1(AppInfo::id));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(AppInfo::id)));
    app = &application;
    delegate = std::make_unique<AppDelegate>(arguments);
    delegate->applicationDidFinishLaunching();
    const int status = QApplication::exec();
    delegate.reset();
    app = nullptr;
    return status;
}
