/*
 * Draws a label's text cut to the present width; the cut is worked out afresh at paint time and
 * never stored.
 */
#include "servers/ui/EndElidedLabel.h"

#include <QPainter>
#include <QStyle>

EndElidedLabel::EndElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    // shownText() and drawItemText() treat the text as plain characters, so markup must not be
    // interpreted.
    setTextFormat(Qt::PlainText);
}

QString EndElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void EndElidedLabel::paintEvent(QPaintEvent* event) {
    // Every change of text or width repaints, so the tip follows both.
    const QString shown = shownText();
    const QString tip = shown == text() ? QString() : text();
    // Set only when it differs, as setToolTip() sends a change event each time.
    if (toolTip() != tip)
        setToolTip(tip);
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
