#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class PanelController;
class PanelModel;
class QAbstractScrollArea;
class QLineEdit;

// Type-to-find in a panel's table: what has been typed so far shows in a
// small field over the bottom of the table, and the cursor goes to the first
// row from the top whose name is the typed text, else the first that starts
// with it (ignoring case), so "blob1" finds blob1 before blob10 wherever the
// cursor was. Typing the same single letter again steps on to the next name
// starting with it, wrapping round at the end. Escape, a pause of a couple
// of seconds, or any other key closes the field. `panel` and `table`
// outlive the search.
class QuickSearch : public QObject {
    Q_OBJECT
public:
    QuickSearch(PanelController& panel, QAbstractScrollArea* table);

    // Adds `text` to the search and moves the cursor to what it finds.
    void type(const QString& text);
    // Drops the last typed character; false when the field was not open.
    bool backspace();
    void close();
    bool isOpen() const;
    QString text() const { return m_text; }
    QLineEdit* field() const { return m_field; }

    // The row `typed` finds in `model`, or -1. With `after` >= 0 the search
    // starts below that row and wraps round (stepping to the next match);
    // otherwise it starts at the top and prefers an exact name.
    static int find(const PanelModel& model, const QString& typed, int after = -1);

    // How long the field stays open without a key.
    static constexpr int pauseMs = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(bool found);
    void place();

    PanelController& m_panel;
    QAbstractScrollArea* m_table;
    QLineEdit* m_field;
    QTimer m_pause;
    QString m_text;
};
