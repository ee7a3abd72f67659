/*
 * Assembles the main window and connects its parts: two panels, the command line, the jobs strip,
 * the function bar, the menus and the preview. Command areas register in one table, and the
 * context says which panel is active for them. The panels report back here as their delegate, and
 * the reports are passed on to the command areas, the preview or the command line. Settings are
 * applied in one function that runs at start, on each settings change and after a menu bar is
 * replaced. The constructor's order matters, because later parts hold references to earlier ones.
 */
#include "window/ui/MainWindowController.h"

#include "jobs/JobCenter.h"
#include "jobs/ui/JobsStatusView.h"
#include "panels/PanelController.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "platform/ui/Desktop.h"
#include "preview/TextEditorLauncher.h"
#include "preview/ui/PreviewController.h"
#include "settings/Notifier.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "window/CommandRules.h"
#include "window/CommanderMenus.h"
#include "window/WindowPlacement.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/BrowseCommands.h"
#include "window/ui/ChecksumCommands.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandLineBar.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/CompareCommands.h"
#include "window/ui/Dialogs.h"
#include "window/ui/FileCommands.h"
#include "window/ui/FlatViewCommand.h"
#include "window/ui/FunctionBar.h"
#include "window/ui/LinkCommand.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MarkCommands.h"
#include "window/ui/MenuBuilder.h"
#include "window/ui/MultiRenameCommand.h"
#include "window/ui/NavigationCommands.h"
#include "window/ui/OpenWithCommands.h"
#include "window/ui/PackCommands.h"
#include "window/ui/PropertiesCommand.h"
#include "window/ui/RemoteFileCommands.h"
#include "window/ui/ServerCommands.h"
#include "window/ui/UtilityCommands.h"
#include "window/ui/ViewCommands.h"
#include "window/ui/WindowPrompter.h"

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const QString frameKey = QStringLiteral("MainWindow");
}

MainWindowController::MainWindowController(JobCenter& center, Preferences* defaults)
    : m_center(center)
    , m_defaults(defaults ? defaults : &Preferences::standard()) {
    // Made without a parent, like the panel views below: the layouts hand them to the window,
    // which then owns them.
    m_jobsStrip = new JobsStatusView(center);

    const bool showHidden = Settings::isOn(Settings::showHidden, *m_defaults);
    m_leftView = new PanelView(QStringLiteral("left"), nullptr, m_defaults);
    m_rightView = new PanelView(QStringLiteral("right"), nullptr, m_defaults);
    m_left = m_leftView->controller();
    m_right = m_rightView->controller();

    m_window = new MainWindow;
    m_window->setWindowTitle(QStringLiteral("Quorvane"));
    m_prompter = std::make_unique<WindowPrompter>(m_window);
    // The router and the command line take the context by reference, so it has to exist before
    // them.
    m_context = std::make_unique<CommandContext>(m_left, m_right, center, m_window, *m_prompter);
    m_router = std::make_unique<CommandRouter>(*m_context, m_commands);
    m_commandLine = new CommandLineBar(*m_context, *m_defaults);

    for (PanelController* panel : {m_left, m_right}) {
        // From here on panels can call back into a half-built controller, which is why some
        // delegate methods test for the preview or the command line first.
        panel->setDelegate(this);
        // Set before the first listing, so that applySettings() at the end of construction finds
        // the panels already matching and has nothing to reload.
        panel->setShowHidden(showHidden);
    }

    m_split = new QSplitter(Qt::Horizontal);
    m_split->setObjectName(QStringLiteral("split"));
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_split->addWidget(m_leftView);
    m_split->addWidget(m_rightView);

    // Every command area registers before the bars are built from the table.
    NavigationCommands::install(m_commands, *m_context);
    MarkCommands::install(m_commands, *m_context);
    UtilityCommands::install(m_commands, *m_router);
    FlatViewCommand::install(m_commands, *m_context);
    OpenWithCommands::install(*m_router);
    FileCommands::install(*m_router);
    PackCommands::install(*m_router);
    MultiRenameCommand::install(*m_router);
    LinkCommand::install(*m_router);
    ChecksumCommands::install(*m_router);
    PropertiesCommand::install(*m_router);
    CompareCommands::install(*m_router);
    BrowseCommands::install(m_commands, *m_router);
    // The preview gets functions instead of panels, so it asks for the active panel and its table
    // at the time it needs them.
    m_preview = std::make_unique<PreviewController>([this] { return active(); },
                                                    [this](PanelController* panel) -> QWidget* {
                                                        PanelView* shown = view(panel);
                                                        return shown ? shown->tableView() : nullptr;
                                                    },
                                                    m_window, m_defaults);
    m_editor = std::make_unique<TextEditorLauncher>();
    ViewCommands::install(
        m_commands, *m_context, *m_preview, *m_editor,
        [this](const FileItem& item, const QString& editor) { openRemote(item, editor); });
    ServerCommands::install(m_commands, *m_context);
    installWindowCommands();
    // The rule runs at each query and so follows the active panel. The volume check is passed as a
    // function, which leaves it to the rule whether that check is made at all.
    m_commands.setEnabledRule([this](const QString& command) {
        return CommandRules::isEnabled(
            command, {active()->currentURL().isLocal(),
                      [this] { return ServerCommands::onEjectableVolume(*m_context); },
                      active()->isInsideArchive(), active()->isFlat()});
    });
    // Commands other than these two come out unchecked.
    m_commands.setCheckedRule([this](const QString& command) {
        if (command == QLatin1String("flatView"))
            return active()->isFlat();
        return command == QLatin1String("toggleHidden") &&
               Settings::isOn(Settings::showHidden, *m_defaults);
    });
    // Has to follow the install calls, because the bar leaves out commands that the table does not
    // have yet.
    m_functionBar = new FunctionBar(m_commands);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    m_stack = stack;
    stack->setContentsMargins(0, 0, 0, 4);
    stack->setSpacing(2);
    // The stretch of 1 gives the panels the spare height; the bars below keep their own.
    stack->addWidget(m_split, 1);
    stack->addWidget(m_commandLine);
    m_commandLine->watchTable(m_leftView->tableView());
    m_commandLine->watchTable(m_rightView->tableView());
    stack->addWidget(m_jobsStrip);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(4, 0, 4, 0); // 8 narrower than the window, centred
    barRow->addWidget(m_functionBar);
    stack->addLayout(barRow);
    m_window->setCentralWidget(content);

    restoreFrame();
    m_left->setActive(true);
    m_right->setActive(false);
    m_left->focusTable();

    // The center keeps this pointer beyond the constructor, so the destructor has to take it back.
    center.setPrompter(m_prompter.get());
    connect(&center, &JobCenter::jobCountChanged, this, &MainWindowController::updateTitle);
    connect(&center, &JobCenter::attentionRequested, this,
            [this] { QApplication::alert(m_window); });

    connect(&Notifier::shared(), &Notifier::settingsChanged, this,
            &MainWindowController::applySettings);
    applySettings();

    // Opened last, when the settings, the active panel and the preview are in place for what the
    // listings report.
    m_left->openSelectedTab();
    m_right->openSelectedTab();
}

MainWindowController::~MainWindowController() {
    // The center is not owned here and can live on, so it must let go of the prompter before that
    // is destroyed with the members.
    m_center.setPrompter(nullptr);
    m_preview.reset(); // its window is a child of the main window
    delete m_contextMenu;
    // Deleted in the destructor's body, while the context, the router and the command table still
    // exist: widgets in the window hold references to them, and members are destroyed only after
    // the body.
    delete m_window; // takes the panels and the strip with it
}

PanelController* MainWindowController::active() const {
    return m_context->active();
}

PanelController* MainWindowController::other(PanelController* panel) const {
    return m_context->other(panel);
}

// Anything but the left panel, null included, gives the right view.
PanelView* MainWindowController::view(const PanelController* panel) const {
    return panel == m_left ? m_leftView : m_rightView;
}

QMenuBar* MainWindowController::mainMenuBar() const {
    return m_window->menuBar();
}

void MainWindowController::installMainMenu() {
    // Cleared first, so that a second call rebuilds the menu and does not append to it.
    mainMenuBar()->clear();
    MenuBuilder::buildMainMenu(mainMenuBar(), m_commands, m_window);
    // The bar's visibility depends on whether it has actions, so it is worked out again once they
    // are there.
    applySettings();
}

// The commands of the window itself, and of the application.
void MainWindowController::installWindowCommands() {
    m_commands.add(QStringLiteral("equalPanels"), [this] { equalPanels(); });
    m_commands.add(QStringLiteral("focusCommandLine"), [this] { m_commandLine->focusField(); });
    m_commands.add(QStringLiteral("about"), [this] {
        QMessageBox::about(m_window, QStringLiteral("About Quorvane"),
                           QStringLiteral("Quorvane %1\nA keyboard-driven dual-panel file manager.")
                               .arg(QCoreApplication::applicationVersion()));
    });
    // Acts on the main window, whereas "minimize" and "zoom" below act on the window that is
    // active, which may be another one, and do nothing when there is none.
    m_commands.add(QStringLiteral("hide"), [this] { m_window->showMinimized(); });
    m_commands.add(QStringLiteral("minimize"), [] {
        if (QWidget* key = QApplication::activeWindow())
            key->showMinimized();
    });
    m_commands.add(QStringLiteral("zoom"), [] {
        if (QWidget* key = QApplication::activeWindow())
            key->isMaximized() ? key->showNormal() : key->showMaximized();
    });
}

// Takes the bar over and puts it above the panels. The previous bar is deleted first; null leaves
// the window without one, and applySettings() then goes back to the main menu.
void MainWindowController::setInWindowMenuBar(QWidget* bar) {
    delete m_inWindowMenuBar;
    m_inWindowMenuBar = bar;
    if (bar)
        m_stack->insertWidget(0, bar);
    applySettings();
}

void MainWindowController::applySettings() {
    const bool showHidden = Settings::isOn(Settings::showHidden, *m_defaults);
    for (PanelController* panel : {m_left, m_right}) {
        // Settings changes of any kind arrive here, so a panel is listed again only when its own
        // flag really differs.
        if (panel->showHidden() == showHidden)
            continue;
        panel->setShowHidden(showHidden);
        // The cursor item's name goes along with the reload so that the cursor can return to it;
        // without a cursor item no name is given.
        const std::optional<FileItem> cursor = panel->cursorItem();
        panel->reload(cursor ? std::optional<QByteArray>(cursor->name) : std::nullopt);
    }
    // Exactly one menu bar shows: the in-window one while "windowMenu" is on,
    // else the main menu, unless the desktop shows that in a global menu.
    // Without an in-window bar the main menu is the one.
    const bool inWindow = m_inWindowMenuBar && Settings::isOn(Settings::windowMenu, *m_defaults);
    if (m_inWindowMenuBar)
        m_inWindowMenuBar->setVisible(inWindow);
    QMenuBar* bar = mainMenuBar();
    // A native bar is left alone here. An empty one stays hidden, as it is before
    // installMainMenu() has filled it.
    if (!bar->isNativeMenuBar())
        bar->setVisible(!inWindow && !bar->actions().isEmpty());
    m_commandLine->applySettings();
    // A bar without buttons stays hidden even when the setting is on.
    m_functionBar->setVisible(Settings::isOn(Settings::functionBar, *m_defaults) &&
                              m_functionBar->buttonCount() > 0);
}

void MainWindowController::equalPanels() {
    // Applies pending layout changes first, since the sizes below are computed from the splitter's
    // current width.
    if (QLayout* layout = m_window->centralWidget()->layout())
        layout->activate();
    const int total = m_split->width() - m_split->handleWidth();
    // The right panel takes the odd pixel: a splitter 1000 wide with a handle of 1 leaves 999,
    // split into 499 and 500.
    m_split->setSizes({total / 2, total - total / 2});
}

void MainWindowController::restoreFrame() {
    // The designed sizes are for a screen of ordinary size at scale 1; a small
    // screen, or a large scale factor, leaves fewer logical pixels than that.
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen a 1280 by 800 area stands in, so the sizes and the centring below
    // still have something to work with.
    const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, 1280, 800);
    m_window->setMinimumSize(WindowPlacement::fitted({720, 360}, available));
    // Set before the stored geometry is tried, so this size remains when nothing is stored or the
    // stored bytes are refused.
    m_window->resize(WindowPlacement::fitted({1180, 720}, available));

    const QByteArray stored =
        QByteArray::fromBase64(m_defaults->value(frameKey).toString().toLatin1());
    if (!stored.isEmpty() && m_window->restoreGeometry(stored)) {
        bringOntoScreens();
        return;
    }
    // move() places the outer frame, not the content, so the allowance is added before centring.
    // Otherwise the window would sit too low by half of the title bar's share.
    QRect frame(QPoint(), m_window->size() + WindowPlacement::frameAllowance);
    frame.moveCenter(available.center());
    m_window->move(frame.topLeft());
}

void MainWindowController::bringOntoScreens() {
    // Remembered on a screen that is gone, or moved off by a window manager:
    // a frame whose title bar shows nowhere cannot be grabbed.
    QList<QRect> areas;
    // The primary screen leads the list, and the loop skips it so that it is not entered twice.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    }
    // Before the window manager has framed the window its frame is not
    // known: the allowance stands in for it, the title bar above.
    const QRect inner = m_window->geometry();
    // The width of the frame on each side: content starting at 100 in a frame starting at 98 gives
    // a left margin of 2.
    QMargins margins(inner.left() - m_window->frameGeometry().left(),
                     inner.top() - m_window->frameGeometry().top(),
                     m_window->frameGeometry().right() - inner.right(),
                     m_window->frameGeometry().bottom() - inner.bottom());
    // With no difference on any side the window has no known frame yet.
    if (margins.isNull()) {
        const QSize allowance = WindowPlacement::frameAllowance;
        const int side = allowance.width() / 2;
        // The sides and the bottom get half of the allowance's width and the top gets the rest of
        // its height: an allowance of 8 by 32 would give 4, 4 and 4, with 28 on top.
        margins = QMargins(side, allowance.height() - side, side, side);
    }
    const QRect frame = inner.marginsAdded(margins);
    const QRect placed = WindowPlacement::ontoScreens(frame, areas, margins.top());
    // A frame that is already well placed is not touched, so the restored geometry stands exactly
    // as it was.
    if (placed == frame)
        return;
    // setGeometry() takes the content's rectangle, so the margins added above come off again.
    m_window->setGeometry(placed.marginsRemoved(margins));
}

void MainWindowController::saveFrame() {
    // Base64 turns the geometry's bytes into plain text for the preferences; restoreFrame()
    // decodes the same form.
    m_defaults->setValue(frameKey, QString::fromLatin1(m_window->saveGeometry().toBase64()));
    m_defaults->sync();
}

// Runs whenever the job count changes. No jobs leaves the plain name, one adds "1 job", three add
// "3 jobs".
void MainWindowController::updateTitle(int jobs) {
    QString title = QStringLiteral("Quorvane");
    if (jobs > 0) {
        title +=
            QStringLiteral(" \u2014 ") +
            (jobs == 1 ? QStringLiteral("1 job") : QString::number(jobs) + QStringLiteral(" jobs"));
    }
    m_window->setWindowTitle(title);
    // Sent for zero as well, so that the launcher's count follows the last job's end.
    Desktop::setLauncherCount(jobs);
}

void MainWindowController::alert(const QString& message, const QString& informative) {
    // The panels' failures in the window's one alert form.
    AlertForm alert;
    alert.message = message;
    alert.informativeText = informative;
    alert.buttons = {QStringLiteral("OK")};
    Alerts::run(alert, m_window);
}

std::optional<QString> MainWindowController::archivePassword(const QString& archiveName,
                                                             bool wrong) {
    return Dialogs::archivePassword(archiveName, wrong, QStringLiteral("Open"), m_window);
}

void MainWindowController::openWithDesktop(const Location& file) {
    // The opening may happen after this function has returned, so the window is held by a pointer
    // that turns null if it goes.
    const QPointer<QWidget> window = m_window;
    const auto open = [file, window] { OpenWithCommands::openFile(file, window); };
    // The offer receives the plain opening as a function; only when it answers false is the file
    // opened from here.
    if (!CommandLineBar::offerToRun(file, m_window, open))
        open();
}

// The context changes first, because active() reads it and the command line, the signal's
// receivers and the preview may ask for it. The preview is refreshed last and so sees the new
// panel.
void MainWindowController::panelDidBecomeActive(PanelController* panel) {
    if (m_preview)
        m_preview->forgetDownloaded();
    m_context->setActive(panel);
    m_left->setActive(panel == m_left);
    m_right->setActive(panel == m_right);
    if (m_commandLine)
        m_commandLine->activePanelChanged();
    Q_EMIT activePanelChanged(panel);
    if (m_preview)
        m_preview->refreshPreview();
}

void MainWindowController::panelContextMenu(PanelController* panel, const QPoint& globalPos) {
    // A menu stays alive after it closes, until the next request or the destructor deletes it.
    delete m_contextMenu;
    // The entries depend on whether the panel shows a local folder, so the menu is built anew for
    // each request.
    const CommandMenu entries{QString(),
                              CommanderMenus::panelContextEntries(panel->currentURL().isLocal())};
    m_contextMenu = MenuBuilder::menu(entries, m_commands, m_window);
    m_contextMenu->exec(globalPos);
}

void MainWindowController::paste(PanelController* into, bool move) {
    FileCommands::paste(*m_router, into, move);
}

void MainWindowController::panelDrop(const QList<Location>& urls, const Location& into, bool move) {
    FileCommands::panelDrop(*m_context, urls, into, move);
}

void MainWindowController::showConnections(PanelController* panel) {
    ServerCommands::showConnections(*m_context, panel);
}

void MainWindowController::panelLink(const QList<Location>& urls, const Location& into) {
    FileCommands::panelLink(*m_context, urls, into);
}

void MainWindowController::openRemote(const FileItem& item, const QString& editor) {
    // The copy is delivered through a callback, by which time the controller may be gone; the
    // result is then dropped.
    const QPointer<MainWindowController> self(this);
    RemoteFileCommands::open(*m_context, item, [self, editor](const QByteArray& copy) {
        if (self)
            self->openDownloaded(copy, editor);
    });
}

// The editor string picks one of three ways: empty shows the copy in the preview, the text
// editor's marker goes to the launcher, and anything else is taken as a program to start.
void MainWindowController::openDownloaded(const QByteArray& copy, const QString& editor) {
    const Location file = Location::local(copy);
    if (editor.isEmpty()) {
        // Return and F3: the copy is what the preview shows.
        m_preview->showDownloaded(file);
        return;
    }
    const QPointer<QWidget> window = m_window;
    const QString name = QFile::decodeName(file.lastComponent());
    auto failed = [window, name](const QString& why) {
        // An empty reason means there is nothing to report, and without the window there is
        // nowhere to show it.
        if (why.isEmpty() || !window)
            return;
        AlertForm alert;
        alert.message = QStringLiteral("Cannot open \u201C") + name + QStringLiteral("\u201D");
        alert.informativeText = why;
        alert.buttons = {QStringLiteral("OK")};
        Alerts::run(alert, window);
    };
    if (editor == ViewCommands::textEditor) {
        m_editor->open(copy, failed);
        return;
    }
    // The program and the path as two arguments: no shell reads either.
    if (!QProcess::startDetached(editor, {QFile::decodeName(copy)}))
        failed(QStringLiteral("The program ") + editor + QStringLiteral(" could not be started."));
}

void MainWindowController::renameRemote(const Location& from, const Location& to) {
    RemoteFileCommands::rename(from, to);
}

void MainWindowController::panelCursorDidChange(PanelController* panel) {
    // Panels report cursor moves from their first listing on, before the
    // preview exists.
    if (panel != active() || !m_preview)
        return;
    // Forgotten before the refresh, as on a change of panel, so that a downloaded copy does not
    // stay in place of the item now under the cursor.
    m_preview->forgetDownloaded();
    m_preview->refreshPreview();
}

PanelController* MainWindowController::otherPanel(PanelController* panel) {
    return other(panel);
}
