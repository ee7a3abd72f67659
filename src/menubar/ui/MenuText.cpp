#include "menubar/ui/MenuText.h"

#include <QPainter>
#include <QTextLayout>

namespace MenuText {

void draw(QPainter& painter, const QFont& font, const QString& text, qreal x, const QRect& row,
          const QColor& color, std::optional<MenuMnemonics::Span> underline) {
    // A text layout rather than drawing the underlined character on its
    // own: the underline then sits exactly under the glyph as shaped in its
    // word, kerning and ligatures included.
    QTextLayout layout(text, font, painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    if (underline) {
        QTextLayout::FormatRange range;
        range.start = underline->start;
        range.length = underline->length;
        range.format.setFontUnderline(true);
        layout.setFormats({range});
    }
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    painter.save();
    painter.setPen(color);
    layout.draw(&painter, QPointF(x, row.top() + (row.height() - line.height()) / 2));
    painter.restore();
}
} // namespace MenuText
