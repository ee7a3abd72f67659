#pragma once

#include <QColor>

class QPalette;

// The colours the menu bar draws with, named by their role and taken from
// the desktop's palette (light or dark alike). Where the desktop names no
// such colour, the nearest is blended from the text colour.
struct MenuBarColors {
    QColor label;                     // the window's text
    QColor secondaryLabel;            // shortcut texts: the placeholder text colour
    QColor tertiaryLabel;             // disabled entries: the disabled text colour
    QColor quaternaryLabel;           // faint fills: the text colour at a tenth
    QColor selectedContentBackground; // the selection
    QColor alternateSelectedText;     // text on the selection
    QColor separator;                 // the text colour at a sixth
    QColor menuBackground;            // the drop-down's face
    QColor menuFrame;                 // its edge

    // Always the active group: the bar looks the same in an inactive window,
    // and the drop-down is drawn as active.
    static MenuBarColors of(const QPalette& palette);
};
