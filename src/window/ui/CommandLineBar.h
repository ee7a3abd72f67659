#pragma once

#include "base/Location.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class CommandContext;
class PanelController;
class Preferences;
class QLabel;
class QLineEdit;

// The command line under the panels: the active panel's folder as its
// prompt and a field whose commands run there in a terminal window, through
// the user's shell; a cd moves the panel instead. Ctrl+Return puts in the
// cursor item's name, Ctrl+Shift+Return its path, both quoted for the shell;
// Up and Down walk the commands run before (kept in the preferences);
// Escape goes back to the panel. It shows while "commandLine" is on, and
// for a visit from Ctrl+E while it is off. Typed letters never come here
// from the panel: there they are the quick search's.
class CommandLineBar : public QWidget {
    Q_OBJECT
public:
    CommandLineBar(CommandContext& context, Preferences& preferences, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QString prompt() const;

    // Ctrl+Return and Ctrl+Shift+Return in a panel's table put the cursor
    // item's name or path into the field too, the focus staying in the
    // panel while the bar is shown (else they visit the field, as Ctrl+E).
    void watchTable(QWidget* table);
    // Ctrl+E: shows the bar and puts the focus in the field.
    void focusField();
    // Escape: the focus back to the active panel, the bar hidden again when
    // the setting hides it.
    void leave();
    // Shows or hides the bar as "commandLine" says.
    void applySettings();
    // The active panel changed: the prompt follows it.
    void activePanelChanged();

    // Return in the field: `command` in the active panel's folder. Kept in
    // the history (CommandLineSetting::remember says what is kept).
    void run(const QString& command);
    // `command` in a terminal window in `folder`; failures in an alert.
    static void runInTerminal(const QByteArray& folder, const QString& command, QWidget* window);
    // Return on a program in a panel: "Run" (in a terminal in its folder),
    // "Open" (with its application, as other files) or "Cancel". False when
    // `file` is no program, and nothing was asked.
    static bool offerToRun(const Location& file, QWidget* window,
                           const std::function<void()>& open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void insertWord(bool fullPath);
    void walkHistory(int by);
    void panelMoved(PanelController* panel, const Location& to);

    CommandContext& m_context;
    Preferences& m_preferences;
    QLabel* m_prompt;
    QLineEdit* m_field;
    // While walking: the position in the history, and the text typed before.
    QStringList m_history;
    qsizetype m_historyAt = -1;
    QString m_draft;
    // Where each panel was before its present folder, for "cd -".
    QHash<PanelController*, Location> m_current;
    QHash<PanelController*, Location> m_previous;
};
