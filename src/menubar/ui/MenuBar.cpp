/*
 * Joins the menu state machine to the window. The bar creates the title strip and drop-down,
 * passes the menus to the model, and serves as the model's host: it answers questions about focus
 * and commands and shows, hides and redraws on request. The views read their content back through
 * the bar. attach() has to come first, since without a window no drop-down is shown and the event
 * filter is not installed.
 */
#include "menubar/ui/MenuBar.h"

#include "menubar/DropDownGeometry.h"
#include "menubar/ui/DropDownView.h"
#include "menubar/ui/DropPanel.h"
#include "menubar/ui/MenuBarEvents.h"
#include "menubar/ui/MenuBarMetrics.h"
#include "menubar/ui/MenuBarView.h"
#include "window/CommanderMenus.h"
#include "window/ui/CommandRegistry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

#include <utility>

// Members are built in declaration order, so the model already exists when the views receive the
// bar.
MenuBar::MenuBar(const CommandRegistry& commands, QObject* parent)
    : QObject(parent)
    , m_commands(commands)
    , m_model(*this)
    , m_view(new MenuBarView(*this))
    , m_panel(new DropPanel(*this)) {}

MenuBar::~MenuBar() {
    // The filter goes first, so events raised while the views are torn down no longer reach the
    // bar through it. It is null if attach() was never called.
    delete m_events;
    // The views call back into the bar: they go with it, even where the
    // window's layout holds the strip, and are forgotten first so that
    // nothing they do on the way out reaches them again.
    delete std::exchange(m_panel, nullptr).data();
    delete std::exchange(m_view, nullptr).data();
}

void MenuBar::attach(QWidget* window) {
    m_window = window;
    // A child window of the main window: it stays above it and goes with it.
    m_panel->attachTo(window);
    // The filter is installed once on the application; a later attach() only changes the window it
    // looks up through the bar.
    if (!m_events) {
        m_events = new MenuBarEvents(*this);
        qApp->installEventFilter(m_events);
    }
}

void MenuBar::setMenus(const QList<CommandMenu>& menus) {
    m_model.setMenus(CommanderMenus::onlyBuilt(
        menus, [this](const QString& command) { return m_commands.isBuilt(command); }));
    if (m_view)
        m_view->remeasure();
}

bool MenuBar::isShown() const {
    // A strip not yet placed in the window's layout can be visible as a window of its own, so its
    // top-level window is compared too.
    return m_window && m_view && m_view->isVisible() && m_view->window() == m_window && hasMenus();
}

MenuBarView* MenuBar::view() const {
    return m_view;
}

DropPanel* MenuBar::panel() const {
    return m_panel;
}

DropDownView* MenuBar::dropView() const {
    return m_panel ? m_panel->view() : nullptr;
}

std::optional<int> MenuBar::entryAt(const QPoint& global) const {
    if (!m_panel || !m_panel->isVisible())
        return std::nullopt;
    DropDownView* content = m_panel->view();
    const QPoint local = content->mapFromGlobal(global);
    // Points beside the view are turned away before the row lookup.
    if (!content->rect().contains(local))
        return std::nullopt;
    return DropDownGeometry::row(m_model.entries(), content->width(), local);
}

bool MenuBar::isEditingText() const {
    if (!m_window)
        return false;
    // The window's own focus widget is asked for, not the application's, because the window
    // remembers it even while inactive.
    QWidget* focus = m_window->focusWidget();
    if (!focus)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    // Editable combo boxes and spin boxes hold the focus themselves on behalf of their inner line
    // edit, so the QLineEdit test above does not catch them. A spin box counts even when
    // read-only.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable();
    return qobject_cast<QAbstractSpinBox*>(focus) != nullptr;
}

bool MenuBar::isEnabled(const CommandEntry& entry) const {
    return m_commands.isEnabled(entry);
}

bool MenuBar::isChecked(const CommandEntry& entry) const {
    return m_commands.isChecked(entry);
}

void MenuBar::showDropDown(int index) {
    if (!m_window || !m_view || !m_panel)
        return;
    const QSize size = MenuBarMetrics::fittingSize(m_model.entries(), MenuBarMetrics::font());
    const QRect title = m_view->titleRect(index);
    // The drop-down starts just below the title. For y 2 and height 22 this gives 24, where
    // QRect::bottom() would give 23.
    const QPoint anchor = m_view->mapToGlobal(QPoint(title.x(), title.y() + title.height()));
    const QScreen* screen =
        m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // With no screen known, the wanted frame itself stands in for the visible area.
    const QRect visible = screen ? screen->availableGeometry() : QRect(anchor, size);
    m_panel->showAt(DropDownGeometry::keptOnScreen(anchor, size, visible));
}

void MenuBar::hideDropDown() {
    if (m_panel)
        m_panel->hide();
}

void MenuBar::redraw() {
    if (m_view)
        m_view->update();
    // The entries are drawn by the panel's view, so that is what needs repainting.
    if (m_panel)
        m_panel->view()->update();
}

void MenuBar::beep() {
    QApplication::beep();
    Q_EMIT beeped();
}

void MenuBar::perform(const CommandEntry& entry) {
    // The main menu's items do exactly this when triggered.
    m_commands.perform(entry);
}
