#pragma once

#include "menubar/MenuBarHost.h"
#include "menubar/MenuBarModel.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <ostream>

// The window side of the menu bar as a script: the state of focus and the
// enabling rules are fields, and what the bar asks of the window is logged.
class ScriptedHost : public MenuBarHost {
public:
    bool window = true;
    bool editing = false;
    QSet<QString> disabled; // commands
    QSet<QString> checked;  // commands
    int shownTitle = -1;    // the drop-down on screen, under this title
    QStringList log;        // "show 2", "hide", "beep", "perform refresh"

    bool hasWindow() const override { return window; }
    bool isEditingText() const override { return editing; }
    bool isEnabled(const CommandEntry& entry) const override {
        return !disabled.contains(entry.command);
    }
    bool isChecked(const CommandEntry& entry) const override {
        return checked.contains(entry.command);
    }
    void showDropDown(int index) override {
        shownTitle = index;
        log << QStringLiteral("show %1").arg(index);
    }
    void hideDropDown() override {
        if (shownTitle >= 0)
            log << QStringLiteral("hide");
        shownTitle = -1;
    }
    void redraw() override {}
    void beep() override { log << QStringLiteral("beep"); }
    void perform(const CommandEntry& entry) override {
        log << QStringLiteral("perform ") + entry.command +
                   (shownTitle >= 0 ? QStringLiteral(" (menu still shown)") : QString());
    }
};

inline void PrintTo(const MenuBarModel::Mode& mode, std::ostream* out) {
    if (const auto* selected = std::get_if<MenuBarModel::Selected>(&mode))
        *out << "selected(" << selected->index << ")";
    else if (const auto* open = std::get_if<MenuBarModel::Open>(&mode))
        *out << "open(" << open->index << ")";
    else
        *out << "idle";
}

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
