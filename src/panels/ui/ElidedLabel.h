#pragma once

#include <QLabel>

// A one-line label that, when its text does not fit, shows it shortened in
// the middle ("3 folders, 3 files — … — 51.53 GB free") instead of cut at
// the edge, and shows the whole text as its tool tip. text() stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What is drawn at the label's current width.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
