#pragma once

#include "menubar/MenuBarHost.h"
#include "menubar/MenuBarModel.h"

#include <QObject>
#include <QPointer>

#include <optional>

class CommandRegistry;
class DropDownView;
class DropPanel;
class MenuBarEvents;
class MenuBarView;
class QWidget;

// The menu bar drawn inside the main window above the panels: the six
// menus of the command table, driven by mnemonics, Alt, F10, the arrows and
// the mouse. Its items send their commands through the same registry as
// the main menu, so both run the same commands by the same rules.
//
// The bar owns its title strip (which the window puts into its layout,
// MainWindowController::setInWindowMenuBar, and shows while "windowMenu" is
// on) and its drop-down window. The state machine is MenuBarModel; this class
// gives it the window, places and shows the drop-down, and watches the
// whole program's input through MenuBarEvents.
class MenuBar : public QObject, private MenuBarHost {
    Q_OBJECT
public:
    explicit MenuBar(const CommandRegistry& commands, QObject* parent = nullptr);
    ~MenuBar() override;

    // Remembers the window, watches every key, modifier and mouse press of
    // the program, and dismisses when the window is deactivated, resized or
    // moved, or when any other menu opens.
    void attach(QWidget* window);
    // The menus shown, less the entries whose command is not built (as the
    // main menu leaves them out).
    void setMenus(const QList<CommandMenu>& menus);
    bool hasMenus() const { return !m_model.menus().isEmpty(); }
    // The strip is on screen in its window with menus to show; only then
    // does the bar take any input.
    bool isShown() const;
    void dismiss() { m_model.dismiss(); }

    MenuBarModel& model() { return m_model; }
    const MenuBarModel& model() const { return m_model; }
    QWidget* window() const { return m_window; }
    MenuBarView* view() const;
    DropPanel* panel() const;
    DropDownView* dropView() const;

    // The drop-down's entry under a point on the screen, while it is shown.
    std::optional<int> entryAt(const QPoint& global) const;

Q_SIGNALS:
    // The bar refused a key.
    void beeped();

private:
    // MenuBarHost
    bool hasWindow() const override { return m_window != nullptr; }
    bool isEditingText() const override;
    bool isEnabled(const CommandEntry& entry) const override;
    bool isChecked(const CommandEntry& entry) const override;
    void showDropDown(int index) override;
    void hideDropDown() override;
    void redraw() override;
    void beep() override;
    void perform(const CommandEntry& entry) override;

    const CommandRegistry& m_commands;
    MenuBarModel m_model;
    QPointer<QWidget> m_window;
    QPointer<MenuBarView> m_view;
    QPointer<DropPanel> m_panel;
    MenuBarEvents* m_events = nullptr;
};
