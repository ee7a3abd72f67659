#pragma once

#include <QLineEdit>

class PanelController;

// The quick filter's field under a panel's table. Hidden until the filter is
// opened (PanelController::beginFilter); what is typed filters the rows at
// once. Return, Tab and the up and down keys hand the keyboard back to the
// table and keep the filter, which the field goes on showing; Escape clears
// it and closes the field, and so does emptying it and leaving it. `panel`
// and `table` outlive the field.
class PanelFilterField : public QLineEdit {
    Q_OBJECT
public:
    PanelFilterField(PanelController& panel, QWidget* table, QWidget* parent);

    // Shows the field with the focus in it and its text selected.
    void open();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab goes back to the table, not on along the focus chain.
    bool focusNextPrevChild(bool next) override;

private:
    void follow(const QString& text);
    void backToTable();

    PanelController& m_panel;
    QWidget* m_table;
};
