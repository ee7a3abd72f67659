#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

class MenuBar;

// The strip of menu titles above the panels, 24 points high. A press on a
// title opens or closes its menu; dragging with the button held goes
// through the open drop-down's entries and releasing chooses; hovering
// shows a faint fill on the title under the pointer while the bar is idle.
class MenuBarView : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarView(MenuBar& bar, QWidget* parent = nullptr);

    // Measures the titles again (new menus, another font).
    void remeasure();
    QRect titleRect(int index) const;
    // The title under a point of the strip.
    std::optional<int> index(const QPoint& point) const;
    std::optional<int> hovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(std::optional<int> title);

    MenuBar& m_bar;
    QList<QRect> m_titles;
    std::optional<int> m_hovered;
};
