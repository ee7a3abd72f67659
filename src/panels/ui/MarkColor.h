#pragma once

#include <QColor>

// Text colours that stay readable on the row they are drawn on. Contrast is
// the ratio of relative luminances (L1 + 0.05) / (L2 + 0.05) of the sRGB
// colours, from 1 (equal) to 21 (black on white).
namespace MarkColor {
// The smallest contrast a mark's text keeps with its row.
constexpr double minimumContrast = 4.5;

double relativeLuminance(const QColor& color);
double contrast(const QColor& a, const QColor& b);

// `wanted` itself when it reaches `minimum` on `background`, else the colour
// of the same hue and saturation made darker (on a light row) or lighter
// (on a dark row) just far enough to reach it.
QColor readableOn(const QColor& wanted, const QColor& background, double minimum = minimumContrast);
} // namespace MarkColor
