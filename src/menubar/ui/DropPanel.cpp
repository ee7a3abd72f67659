/*
 * Wraps a DropDownView in a frameless window, paints the face and edge behind it and clips the
 * window to rounded corners. The edge and the mask both come from rounded(), so they share one
 * corner radius.
 */
#include "menubar/ui/DropPanel.h"

#include "menubar/ui/DropDownView.h"
#include "menubar/ui/MenuBarColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace {
constexpr qreal cornerRadius = 5;

QPainterPath rounded(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}
} // namespace

DropPanel::DropPanel(MenuBar& bar)
    : QWidget(nullptr, flags())
    , m_view(new DropDownView(bar)) {
    setObjectName(QStringLiteral("menuBarDropDown"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the view a child of the panel, which then deletes it.
    layout->addWidget(m_view);
}

Qt::WindowFlags DropPanel::flags() {
    return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
}

void DropPanel::attachTo(QWidget* window) {
    const bool shown = isVisible();
    // setParent() hides a widget and replaces its window flags, so the flags are given again and a
    // visible panel is shown again.
    setParent(window, flags());
    if (shown)
        show();
}

void DropPanel::showAt(const QRect& frame) {
    setGeometry(frame);
    // The panel is reused, and a frame of unchanged size would not by itself repaint the new
    // entries.
    m_view->update();
    show();
    raise();
}

void DropPanel::paintEvent(QPaintEvent*) {
    const MenuBarColors colors = MenuBarColors::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.menuBackground);
    painter.setPen(QPen(colors.menuFrame, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-unit inset centres the 1-wide pen inside the border: the left edge covers 0 to 1
    // instead of straddling 0.
    painter.drawPath(rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

void DropPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setMask(QRegion(rounded(QRectF(rect())).toFillPolygon().toPolygon()));
}
