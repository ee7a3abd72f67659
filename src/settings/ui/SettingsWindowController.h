#pragma once

#include <QList>
#include <QObject>

class Preferences;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QWidget;

// The settings window: one checkbox per option with its explanation below.
// It shows the values stored in its preferences at all times: a change made
// elsewhere (the show-hidden command) reaches it through the settings
// notification.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    // The program's settings window, on the program's preferences store:
    // built on first use and kept (closing only hides it).
    static SettingsWindowController& shared();
    explicit SettingsWindowController(Preferences& preferences);
    ~SettingsWindowController() override;

    QWidget* window() const { return m_window; }
    // Shows the window and brings it to the front.
    void showWindow();

    // The checkbox of option `tag` (the options' table order).
    QCheckBox* checkbox(int tag) const { return m_checkboxes.value(tag); }
    // Whether the command line shows under the panels (CommandLineSetting).
    QCheckBox* commandLine() const { return m_commandLine; }
    // The choice of what a drop without Ctrl or Shift does (DropSetting).
    QComboBox* dropChoice() const { return m_dropChoice; }
    // The cap on the engine's threads (EngineSetting), "Automatic" at 0.
    QSpinBox* engineThreads() const { return m_engineThreads; }
    // Whether copies are read back and compared (VerifySetting).
    QCheckBox* verifyCopies() const { return m_verifyCopies; }

    // Stores the checkbox's option and announces the change.
    void toggled(QCheckBox* checkbox);
    // Sets every checkbox to its stored value (or the option's fallback).
    void refresh();

private:
    Preferences& m_preferences;
    QWidget* m_window;
    QList<QCheckBox*> m_checkboxes;
    QCheckBox* m_commandLine = nullptr;
    QComboBox* m_dropChoice = nullptr;
    QSpinBox* m_engineThreads = nullptr;
    QCheckBox* m_verifyCopies = nullptr;
};
