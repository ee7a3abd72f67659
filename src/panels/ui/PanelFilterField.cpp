#include "panels/ui/PanelFilterField.h"

#include "panels/PanelController.h"

#include <QIcon>
#include <QKeyEvent>

PanelFilterField::PanelFilterField(PanelController& panel, QWidget* table, QWidget* parent)
    : QLineEdit(parent)
    , m_panel(panel)
    , m_table(table) {
    setObjectName(QStringLiteral("filter"));
    setAccessibleName(QStringLiteral("Quick filter"));
    // A search field as the desktop draws one: the magnifier in front, what
    // it takes in the tool tip.
    addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    setToolTip(QStringLiteral("Filter: part of a name, or a pattern with * and ?"));
    setClearButtonEnabled(true);
    // Focus comes by Ctrl+S or a click, never by walking the focus chain.
    setFocusPolicy(Qt::ClickFocus);
    hide();
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_panel.setFilter(text); });
    connect(&panel, &PanelController::filterChanged, this, &PanelFilterField::follow);
}

void PanelFilterField::open() {
    show();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void PanelFilterField::follow(const QString& text) {
    // The panel dropped or changed the filter itself (another folder, Escape
    // in the table).
    if (text != this->text()) {
        const QSignalBlocker blocker(this);
        setText(text);
    }
    if (text.isEmpty() && !hasFocus())
        hide();
}

void PanelFilterField::backToTable() {
    if (text().isEmpty())
        hide();
    m_table->setFocus(Qt::OtherFocusReason);
}

void PanelFilterField::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            clear();
            backToTable();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
            backToTable();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void PanelFilterField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (text().isEmpty())
        hide();
}

bool PanelFilterField::focusNextPrevChild(bool) {
    backToTable();
    return true;
}
