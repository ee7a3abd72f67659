/*
 * Turns a job's alert into the form that the window's alert dialog takes, copying the texts, style
 * and button titles, and runs it over the window.
 */
#include "window/ui/WindowPrompter.h"

#include "window/ui/AlertDialog.h"

int WindowPrompter::present(const Alert& alert) {
    AlertForm form;
    form.message = alert.message;
    form.informative = alert.informativeText;
    // The two Style enums are separate types, so each value is mapped by name and not by number.
    switch (alert.style) {
    case Alert::Style::question:
        form.style = AlertForm::Style::question;
        break;
    case Alert::Style::informational:
        form.style = AlertForm::Style::informational;
        break;
    case Alert::Style::warning:
        form.style = AlertForm::Style::warning;
        break;
    case Alert::Style::critical:
        form.style = AlertForm::Style::critical;
        break;
    }
    for (const QString& title : alert.buttons)
        form.buttons << AlertForm::Button(title);
    // An alert that names no buttons still gets one to close it with.
    if (form.buttons.isEmpty())
        form.buttons << AlertForm::Button(QStringLiteral("OK"));
    return Alerts::run(form, m_window).value_or(-1);
}
