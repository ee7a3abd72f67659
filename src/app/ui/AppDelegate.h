#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class JobCenter;
class MainWindowController;
class MenuBar;

// The windowed application: builds the main window and its menus at launch,
// offers the screenshot mode, asks before quitting while background jobs run,
// and ends the program when the window closes.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { now, cancel, later };

    // `arguments`: the whole command line, executable first. Folders named on
    // it open in the left panel; "--snapshot PATH" selects the screenshot mode.
    // Launching removes the stale temporaries of killed runs from the folders
    // the panels show (see StaleTemporaries).
    explicit AppDelegate(QByteArrayList arguments = {});
    AppDelegate(QByteArrayList arguments, JobCenter& center);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();

    // The termination request (Quit, or the window's close button). With jobs
    // it asks; "Cancel and Quit" cancels them all and answers later, quitting
    // once the last has ended. Without jobs it cleans up and answers now.
    TerminateReply applicationShouldTerminate();
    // Asks, then quits at once or later (or not at all).
    void requestTermination();

    MainWindowController* controller() const { return m_controller.get(); }
    MenuBar* menuBar() const { return m_menuBar.get(); }

    // How the program finally ends (QCoreApplication::exit by default); tests
    // look at it instead.
    std::function<void()> quit;

private:
    void finishTermination();
    // The folders it opened in the panels: none, one or two.
    QByteArrayList openCommandLineFolders();

    QByteArrayList m_arguments;
    JobCenter& m_center;
    std::unique_ptr<MainWindowController> m_controller;
    // After the controller: it goes first, with its strip and drop-down,
    // while the window it watches still stands.
    std::unique_ptr<MenuBar> m_menuBar;
    bool m_terminating = false;
};
