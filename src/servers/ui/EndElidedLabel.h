#pragma once

#include <QLabel>

// A one-line status label that, when its text does not fit, shows it cut at
// the end with an ellipsis and offers the whole text as its tool tip;
// text() stays whole.
class EndElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit EndElidedLabel(const QString& text, QWidget* parent = nullptr);

    // What is drawn at the label's current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
