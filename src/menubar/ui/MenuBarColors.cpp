/*
 * Maps palette roles to the bar's drawing colours and blends the two faint ones from the text
 * colour.
 */
#include "menubar/ui/MenuBarColors.h"

#include <QPalette>

namespace {
QColor faded(QColor color, qreal alpha) {
    // Scales the existing alpha instead of replacing it: a text colour at 0.5 faded by 0.1 ends at
    // 0.05.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}
} // namespace

MenuBarColors MenuBarColors::of(const QPalette& palette) {
    MenuBarColors colors;
    colors.label = palette.color(QPalette::Active, QPalette::WindowText);
    colors.secondaryLabel = palette.color(QPalette::Active, QPalette::PlaceholderText);
    // The one colour from the disabled group, as the active group has no greyed text.
    colors.tertiaryLabel = palette.color(QPalette::Disabled, QPalette::WindowText);
    colors.quaternaryLabel = faded(colors.label, 0.1);
    colors.selectedContentBackground = palette.color(QPalette::Active, QPalette::Highlight);
    colors.alternateSelectedText = palette.color(QPalette::Active, QPalette::HighlightedText);
    colors.separator = faded(colors.label, 0.16);
    colors.menuBackground = palette.color(QPalette::Active, QPalette::Window);
    colors.menuFrame = palette.color(QPalette::Active, QPalette::Mid);
    return colors;
}
