#pragma once

#include "menubar/MenuMnemonics.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace MenuText {
// Draws `text` from x, vertically centred on `row`, with the character at
// `underline` (if any) underlined with a single line.
void draw(QPainter& painter, const QFont& font, const QString& text, qreal x, const QRect& row,
          const QColor& color, std::optional<MenuMnemonics::Span> underline = std::nullopt);
} // namespace MenuText
