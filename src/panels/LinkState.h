#pragma once

#include <QByteArray>

// Where a symbolic link of a local folder leads, for showing it: its text
// and whether anything is there. Read when a link row is first shown, so a
// listing never waits for it.
struct LinkState {
    // The link's own text, as the link holds it (relative or absolute bytes).
    QByteArray target;
    // Following the link finds nothing: the target is missing, a component
    // on the way is not a folder, or links lead round in a loop. A target
    // that merely cannot be examined (no permission) is not called broken.
    bool broken = false;

    // Reads the link `name` in the local folder `folder`, relative to the
    // folder's descriptor. An entry that is no longer a link gives an empty
    // target and is not broken.
    static LinkState read(const QByteArray& folder, const QByteArray& name);
};
