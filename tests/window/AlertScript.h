#pragma once

#include "window/ui/AlertDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

// Answers the alerts that come up while a test runs, one step per alert in
// the order they appear, and records every alert it saw as
// "message|informative". An alert that comes up when no step is left is
// cancelled and recorded, so a test never hangs on an unexpected question.
class AlertScript {
public:
    using Step = std::function<void(AlertDialog*)>;

    AlertScript() {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }

    AlertScript& then(Step step) {
        m_steps.push_back(std::move(step));
        return *this;
    }
    // Presses the button with this title.
    AlertScript& press(const QString& title) {
        return then([title](AlertDialog* dialog) { dialog->press(int(indexOf(dialog, title))); });
    }
    // Replaces the field's text, then presses the button with this title.
    AlertScript& type(const QString& text, const QString& title) {
        return then([text, title](AlertDialog* dialog) {
            dialog->field()->setText(text);
            dialog->press(int(indexOf(dialog, title)));
        });
    }

    bool done() const { return m_steps.empty(); }

    QStringList seen;
    // The forms of the alerts seen, in order.
    QList<AlertForm> forms;
    // The field text each alert came up with (empty without a field).
    QStringList fieldTexts;

private:
    static void pressOrCancel(AlertDialog* dialog, const QString& title) {
        const qsizetype index = indexOf(dialog, title);
        if (index < 0)
            dialog->reject();
        else
            dialog->press(int(index));
    }

    static qsizetype indexOf(AlertDialog* dialog, const QString& title) {
        for (int i = 0; i < dialog->buttonCount(); ++i) {
            if (dialog->alert().buttons[i] == title)
                return i;
        }
        return -1;
    }

    void poll() {
        auto* dialog = qobject_cast<AlertDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_last)
            return;
        m_last = dialog;
        seen << dialog->alert().message + QLatin1Char('|') + dialog->alert().informativeText;
        forms << dialog->alert();
        fieldTexts << (dialog->field() ? dialog->field()->text() : QString());
        if (m_steps.empty()) {
            dialog->reject();
            return;
        }
        const Step step = m_steps.front();
        m_steps.pop_front();
        step(dialog);
    }

    QTimer m_poll;
    std::deque<Step> m_steps;
    QPointer<AlertDialog> m_last;
};
