#pragma once

#include "window/ui/AlertDialog.h"
#include "window/ui/ModalWaitWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

// Answers every modal window that comes up while a test runs (alerts, the
// connection windows, the login question), one step per window in the order
// they appear, and records each as "objectName|message|informative". A
// window that comes up when no step is left is rejected and recorded, so a
// test never hangs on an unexpected question.
class ModalScript {
public:
    using Step = std::function<void(QDialog*)>;

    ModalScript() {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }

    ModalScript& then(Step step) {
        m_steps.push_back(std::move(step));
        return *this;
    }
    // Presses the button titled `title` (of an alert or a connection window).
    ModalScript& press(const QString& title) {
        return then([title](QDialog* dialog) { pressIn(dialog, title); });
    }
    static void pressIn(QDialog* dialog, const QString& title) {
        if (auto* alert = qobject_cast<AlertDialog*>(dialog)) {
            for (int i = 0; i < alert->buttonCount(); ++i)
                if (alert->alert().buttons[i] == title)
                    return alert->press(i);
        }
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == title)
                    return button->click();
        }
        if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("button:") + title))
            return button->click();
        ADD_FAILURE() << "no button " << title.toStdString() << " in "
                      << describe(dialog).toStdString();
        dialog->reject();
    }

    static QString describe(QDialog* dialog) {
        if (auto* alert = qobject_cast<AlertDialog*>(dialog))
            return QStringLiteral("alert|") + alert->alert().message + QLatin1Char('|') +
                   alert->alert().informativeText;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            return QStringLiteral("box|") + box->text() + QLatin1Char('|') + box->informativeText();
        auto text = [dialog](const char* name) {
            const QLabel* label = dialog->findChild<QLabel*>(QLatin1String(name));
            return label ? label->text() : QString();
        };
        return dialog->objectName() + QLatin1Char('|') + text("message") + QLatin1Char('|') +
               text("informative");
    }

    bool done() const { return m_steps.empty(); }
    QStringList seen;

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The modal wait is no question; its tests drive it themselves.
        if (!dialog || dialog == m_last || !dialog->isVisible() ||
            qobject_cast<ModalWaitWindow*>(dialog))
            return;
        m_last = dialog;
        seen << describe(dialog);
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
    QPointer<QDialog> m_last;
};
