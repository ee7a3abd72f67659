/*
 * Paints the row of menu titles and turns mouse events into calls on the bar's model, which holds
 * the open title and the idle state. Painting and hit testing share the rectangles cached by
 * remeasure(), so it has to run again after the menus change; a font change triggers it here.
 * Presses are looked up among those rectangles, while drags and releases go through the bar in
 * global coordinates.
 */
#include "menubar/ui/MenuBarView.h"

#include "menubar/ui/MenuBar.h"
#include "menubar/ui/MenuBarColors.h"
#include "menubar/ui/MenuBarMetrics.h"
#include "menubar/ui/MenuText.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

MenuBarView::MenuBarView(MenuBar& bar, QWidget* parent)
    : QWidget(parent)
    , m_bar(bar) {
    setObjectName(QStringLiteral("inWindowMenuBar"));
    setFixedHeight(MenuBarMetrics::stripHeight);
    // No width of its own: it spans whatever the window gives it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Without tracking, Qt sends move events only while a button is held, and hovering would never
    // be noticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

QSize MenuBarView::sizeHint() const {
    return QSize(0, MenuBarMetrics::stripHeight);
}

QSize MenuBarView::minimumSizeHint() const {
    return sizeHint();
}

void MenuBarView::remeasure() {
    QStringList titles;
    for (const CommandMenu& menu : m_bar.model().menus())
        titles << menu.title;
    m_titles = MenuBarMetrics::titleRects(titles, MenuBarMetrics::font());
    // The old index may mean another title now; the next mouse move finds the hover afresh.
    m_hovered.reset();
    update();
}

QRect MenuBarView::titleRect(int index) const {
    return index >= 0 && index < m_titles.size() ? m_titles[index] : QRect();
}

std::optional<int> MenuBarView::index(const QPoint& point) const {
    for (int i = 0; i < m_titles.size(); ++i) {
        if (m_titles[i].contains(point))
            return i;
    }
    return std::nullopt;
}

void MenuBarView::paintEvent(QPaintEvent*) {
    const MenuBarModel& model = m_bar.model();
    const MenuBarColors colors = MenuBarColors::of(palette());
    const QFont font = MenuBarMetrics::font();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<CommandMenu>& menus = model.menus();
    // The rectangles date from the last remeasure(), so the menu list may be shorter or longer by
    // now; both bounds keep the indexes valid.
    for (int i = 0; i < m_titles.size() && i < menus.size(); ++i) {
        const QRect rect = m_titles[i];
        const QRectF fill = QRectF(rect).adjusted(0, 1, 0, -1);
        const bool selected = model.activeTitle() == i;
        if (selected || (model.isIdle() && m_hovered == i)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? colors.selectedContentBackground : colors.quaternaryLabel);
            painter.drawRoundedRect(fill, 4, 4);
        }
        const QString& title = menus[i].title;
        MenuText::draw(painter, font, title, rect.x() + 8, rect,
                       selected ? colors.alternateSelectedText : colors.label,
                       model.showsMnemonics()
                           ? MenuMnemonics::span(title, model.titleMnemonics().value(i))
                           : std::nullopt);
    }
}

void MenuBarView::mousePressEvent(QMouseEvent* event) {
    if (const std::optional<int> title = index(event->position().toPoint()))
        m_bar.model().titlePressed(*title);
    else
        m_bar.dismiss();
}

void MenuBarView::mouseMoveEvent(QMouseEvent* event) {
    // Qt keeps delivering moves here while the button is held, even outside the strip, so the bar
    // is asked by global position.
    if (event->buttons() & Qt::LeftButton) {
        m_bar.model().titleDragged(m_bar.entryAt(event->globalPosition().toPoint()));
        return;
    }
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        setHovered(index(event->position().toPoint()));
}

void MenuBarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_bar.model().titleReleased(m_bar.entryAt(event->globalPosition().toPoint()));
}

void MenuBarView::leaveEvent(QEvent*) {
    setHovered(std::nullopt);
}

void MenuBarView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden bar takes no input and leaves no menu open.
    m_bar.dismiss();
}

void MenuBarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The titles' font comes from MenuBarMetrics rather than from this widget; the event is only
    // the cue to measure again.
    if (event->type() == QEvent::FontChange)
        remeasure();
}

void MenuBarView::setHovered(std::optional<int> title) {
    // Moves within one title end here, without a repaint for each.
    if (m_hovered == title)
        return;
    m_hovered = title;
    update();
}
