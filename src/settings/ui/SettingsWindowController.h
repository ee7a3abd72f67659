#pragma once

#include <QList>
#include <QObject>

class QCheckBox;
class QComboBox;
class QWidget;

// The settings window: one checkbox per option with its explanation below.
// Built once on first use and kept (closing only hides it). It shows the
// stored values at all times: a change made elsewhere (the show-hidden
// command) reaches it through the settings notification.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    static SettingsWindowController& shared();

    QWidget* window() const { return m_window; }
    // Shows the window and brings it to the front.
    void showWindow();

    // The checkbox of option `tag` (the options' table order).
    QCheckBox* checkbox(int tag) const { return m_checkboxes.value(tag); }
    // The choice of what a drop without Ctrl or Shift does (DropSetting).
    QComboBox* dropChoice() const { return m_dropChoice; }

    // Stores the checkbox's option and announces the change.
    void toggled(QCheckBox* checkbox);
    // Sets every checkbox to its stored value (or the option's fallback).
    void refresh();

private:
    SettingsWindowController();
    ~SettingsWindowController() override;

    QWidget* m_window;
    QList<QCheckBox*> m_checkboxes;
    QComboBox* m_dropChoice = nullptr;
};
