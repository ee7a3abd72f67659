#pragma once

#include "base/Location.h"
#include "panels/PanelDelegate.h"
#include "window/ui/CommandRegistry.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CommandContext;
class CommandLineBar;
class CommandRouter;
class FunctionBar;
class JobCenter;
class JobsStatusView;
class MainWindow;
class PanelController;
class PanelView;
class Preferences;
class PreviewController;
class QMenu;
class QMenuBar;
class QSplitter;
class WindowPrompter;

// The one main window: two panels side by side, the job strip and the
// function-key bar below them, the main menu. It knows which panel is active
// (the one whose table last took the focus), applies the settings, and is the
// delegate of both panels. The commands themselves live in their own files
// by area and register with commands(); they see the window only through a
// CommandContext, and those whose work depends on where their folders are
// go through one CommandRouter. This class only wires.
class MainWindowController : public QObject, public PanelDelegate {
    Q_OBJECT
public:
    // `defaults` is where the panels and the window frame are remembered (the
    // standard store when null).
    explicit MainWindowController(JobCenter& center, Preferences* defaults = nullptr);
    ~MainWindowController() override;

    MainWindow* window() const { return m_window; }
    PanelController* left() const { return m_left; }
    PanelController* right() const { return m_right; }
    PanelController* active() const;
    PanelController* other(PanelController* panel) const;
    // The widgets showing `panel` (one of the two).
    PanelView* view(const PanelController* panel) const;
    QSplitter* split() const { return m_split; }
    JobsStatusView* jobsStrip() const { return m_jobsStrip; }
    FunctionBar* functionBar() const { return m_functionBar; }
    CommandLineBar* commandLine() const { return m_commandLine; }
    QMenuBar* mainMenuBar() const;
    JobCenter& jobCenter() const { return m_center; }
    // Where the settings are read and written, and the panels and the frame
    // remembered.
    Preferences& defaults() const { return *m_defaults; }
    // What F3 shows.
    PreviewController& preview() const { return *m_preview; }

    CommandRegistry& commands() { return m_commands; }
    const CommandRegistry& commands() const { return m_commands; }

    // Builds the main menu from the command table (after every command area
    // has registered; the areas register in the constructor, before the
    // function-key bar is built from the same table).
    void installMainMenu();
    // Puts the in-window menu bar above the panels. It shows while
    // "windowMenu" is on; the main menu is drawn in the window only while it
    // does not (unless the desktop shows the main menu elsewhere), so exactly
    // one menu bar shows. The bar hears of being hidden through its hideEvent.
    void setInWindowMenuBar(QWidget* bar);
    QWidget* inWindowMenuBar() const { return m_inWindowMenuBar; }

    // Shows hidden files and the bars as the settings say.
    void applySettings();
    // Lays the window out and puts the divider at half the split's width.
    void equalPanels();
    // Writes the window frame under "MainWindow".
    void saveFrame();

    // PanelDelegate: the panels' failures and archive passwords in the
    // window's dialogs, files opened through the desktop.
    void alert(const QString& message, const QString& informative) override;
    std::optional<QString> archivePassword(const QString& archiveName, bool wrong) override;
    void openWithDesktop(const Location& file) override;
    void openRemote(const FileItem& item, const QString& editor) override;
    void renameRemote(const Location& from, const Location& to) override;
    void showConnections(PanelController* panel) override;
    void panelDidBecomeActive(PanelController* panel) override;
    void panelContextMenu(PanelController* panel, const QPoint& globalPos) override;
    void paste(PanelController* into, bool move) override;
    void panelDrop(const QList<Location>& urls, const Location& into, bool move) override;
    void panelLink(const QList<Location>& urls, const Location& into) override;
    void panelCursorDidChange(PanelController* panel) override;
    PanelController* otherPanel(PanelController* panel) override;

Q_SIGNALS:
    // The active panel changed.
    void activePanelChanged(PanelController* panel);

private:
    void updateTitle(int jobs);
    void restoreFrame();
    void bringOntoScreens();
    void installWindowCommands();
    // A server file's private copy has arrived: the editor, or the desktop's
    // default application for it.
    void openDownloaded(const QByteArray& copy, const QString& editor);

    JobCenter& m_center;
    Preferences* m_defaults;
    CommandRegistry m_commands;
    std::unique_ptr<WindowPrompter> m_prompter;
    MainWindow* m_window;
    PanelView* m_leftView;
    PanelView* m_rightView;
    PanelController* m_left;
    PanelController* m_right;
    std::unique_ptr<CommandContext> m_context;
    std::unique_ptr<CommandRouter> m_router;
    QSplitter* m_split;
    JobsStatusView* m_jobsStrip;
    FunctionBar* m_functionBar = nullptr;
    CommandLineBar* m_commandLine = nullptr;
    QPointer<QMenu> m_contextMenu;
    QPointer<QWidget> m_inWindowMenuBar;
    class QVBoxLayout* m_stack = nullptr;
    // F3's preview (it keeps the downloaded server file it shows) and F4's editor.
    std::unique_ptr<PreviewController> m_preview;
    std::unique_ptr<class TextEditorLauncher> m_editor;
};
