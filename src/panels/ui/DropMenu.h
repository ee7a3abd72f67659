#pragma once

#include <QPoint>

class QWidget;

// The menu a drop asks with when the setting says so (DropSetting::ask).
namespace DropMenu {
enum class Answer { copy, move, link, cancel };
// Shows "Copy Here", "Move Here", "Link Here" and "Cancel" at `globalPos`
// and waits; closing the menu otherwise is Cancel. An entry the drag does
// not allow is disabled.
Answer ask(QWidget* parent, const QPoint& globalPos, bool canCopy, bool canMove);
} // namespace DropMenu
