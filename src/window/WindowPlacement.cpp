#include "window/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

QSize fitted(QSize wanted, const QRect& available) {
    const QSize room = available.size() - frameAllowance;
    return {std::max(1, std::min(wanted.width(), room.width())),
            std::max(1, std::min(wanted.height(), room.height()))};
}

QRect ontoScreens(const QRect& frame, const QList<QRect>& areas, int titleHeight) {
    if (areas.isEmpty())
        return frame;
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), std::max(1, titleHeight)));
    // The screens of one desktop do not overlap, so the parts of the title
    // bar on each add up to the whole of it exactly when all of it shows.
    qint64 shown = 0;
    const QRect* most = &areas.first();
    qint64 mostShown = -1;
    for (const QRect& area : areas) {
        const QRect part = area.intersected(titleBar);
        const qint64 size = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
        shown += size;
        const QRect body = area.intersected(frame);
        const qint64 bodySize = body.isEmpty() ? 0 : qint64(body.width()) * body.height();
        if (bodySize > mostShown) {
            mostShown = bodySize;
            most = &area;
        }
    }
    if (shown >= qint64(titleBar.width()) * titleBar.height())
        return frame;
    // Onto the screen that shows most of it (the first when none does), moved
    // no further than needed, and no larger than that screen.
    const QRect& area = *most;
    QRect moved(frame.topLeft(), frame.size().boundedTo(area.size()));
    moved.moveLeft(std::clamp(moved.left(), area.left(), area.right() - moved.width() + 1));
    moved.moveTop(std::clamp(moved.top(), area.top(), area.bottom() - moved.height() + 1));
    return moved;
}

} // namespace WindowPlacement
