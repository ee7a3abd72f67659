#pragma once

#include <QLabel>

// A one-line label that, when its text does not fit, shows it shortened with
// an ellipsis instead of cut at the edge — in the middle by default ("3
// folders, 3 files — … — 51.53 GB free"), or at the end for a sentence — and
// offers the whole text as its tool tip. text() stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

    // What is drawn at the label's current width.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const Qt::TextElideMode m_mode;
};
