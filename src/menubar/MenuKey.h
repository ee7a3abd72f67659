#pragma once

#include <QString>
#include <Qt>

// A key as the menu bar sees it; the window side fills it from the
// toolkit's key event. Key equivalents map Command to Ctrl and Option to
// Alt, so that is what the bar reads too.
struct MenuKey {
    int key = 0; // a Qt::Key
    Qt::KeyboardModifiers modifiers;
    // The characters the key types with no modifier applied, as typed on
    // the current layout; only the first one counts.
    QString characters;
};

// A modifier key went down or up.
struct MenuFlags {
    Qt::KeyboardModifiers held; // the modifiers held after the change
    int changedKey = 0;         // the Qt::Key of the modifier key that changed
};
