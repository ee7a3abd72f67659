#include "window/ui/WindowPrompter.h"

#include "window/ui/AlertDialog.h"

std::optional<int> WindowPrompter::present(const Alert& alert) {
    AlertForm form(alert);
    if (form.buttons.isEmpty())
        form.buttons << QStringLiteral("OK");
    return Alerts::run(form, m_window);
}
