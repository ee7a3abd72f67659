#pragma once

#include <QWidget>

#include <optional>

class MenuBar;

// The drop-down's content: the open menu's entries, drawn from the bar's
// state. The pointer highlights the entry under it (with or without a
// button held); releasing the button over an entry chooses it.
class DropDownView : public QWidget {
    Q_OBJECT
public:
    explicit DropDownView(MenuBar& bar, QWidget* parent = nullptr);

    // The entry under a point of this view; separators are never hit.
    std::optional<int> row(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MenuBar& m_bar;
};
