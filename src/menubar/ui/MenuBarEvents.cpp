#include "menubar/ui/MenuBarEvents.h"

#include "menubar/ui/DropPanel.h"
#include "menubar/ui/MenuBar.h"
#include "menubar/ui/MenuBarView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include <optional>

namespace {
// The modifier a modifier key stands for; no key that is not a modifier.
std::optional<Qt::KeyboardModifier> modifierOf(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return Qt::NoModifier;
    default:
        return std::nullopt;
    }
}

// What the key types with no modifier: Qt names a printable key by its
// character on the current layout (upper case for letters), whatever
// Ctrl or Alt make of its text.
QString charactersOf(const QKeyEvent* event) {
    const int key = event->key();
    if (key > 0x20 && key < Qt::Key_Escape) {
        const char32_t point = char32_t(key);
        return QString::fromUcs4(&point, 1);
    }
    return key == Qt::Key_unknown ? event->text() : QString();
}

// Keys go first to the focused widget (or, with none, to the window) and
// then up its parents while they are ignored; the bar hears each key once.
bool isFirstReceiver(const QWidget* receiver) {
    const QWidget* focus = QApplication::focusWidget();
    return focus ? receiver == focus : receiver->isWindow();
}
} // namespace

MenuBarEvents::MenuBarEvents(MenuBar& bar)
    : m_bar(bar) {}

bool MenuBarEvents::eventFilter(QObject* watched, QEvent* event) {
    QWidget* window = m_bar.window();
    if (!window)
        return false;
    if (watched->isWindowType()) {
        // A press reaches the window before any widget in it, and before
        // the widget under the pointer is given the focus: a click that
        // only closes the menu must not move the focus either.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            return mouseDown(static_cast<QWindow*>(watched), static_cast<QMouseEvent*>(event));
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return key(widget, static_cast<QKeyEvent*>(event));
    case QEvent::WindowDeactivate:
    case QEvent::Resize:
    case QEvent::Move:
        if (widget == window)
            m_bar.dismiss();
        return false;
    case QEvent::Show:
        // Another menu starts: the context menu, the places menu, the main
        // menu's own.
        if (qobject_cast<QMenu*>(widget))
            m_bar.dismiss();
        return false;
    default:
        return false;
    }
}

bool MenuBarEvents::key(QWidget* receiver, QKeyEvent* event) {
    if (receiver->window() != m_bar.window() || !isFirstReceiver(receiver))
        return false;
    if (!m_bar.isShown()) {
        if (!m_bar.model().isIdle())
            m_bar.dismiss();
        return false;
    }
    if (const std::optional<Qt::KeyboardModifier> modifier = modifierOf(event->key())) {
        if (event->type() == QEvent::ShortcutOverride || event->isAutoRepeat())
            return false;
        // The modifiers as they are after this key: toolkits differ in
        // whether a modifier key's own event counts it.
        const Qt::KeyboardModifiers held =
            event->type() == QEvent::KeyPress
                ? event->modifiers() | *modifier
                : event->modifiers() & ~Qt::KeyboardModifiers(*modifier);
        return m_bar.model().flagsChanged({held, event->key()});
    }
    if (event->type() == QEvent::KeyRelease)
        return false;
    const MenuKey menuKey{event->key(), event->modifiers(), charactersOf(event)};
    if (event->type() == QEvent::ShortcutOverride) {
        m_takenKey = 0;
        if (!m_bar.model().keyDown(menuKey))
            return false;
        // Accepted: no key equivalent fires, and the key press follows.
        event->accept();
        m_takenKey = event->key();
        return true;
    }
    if (m_takenKey != 0 && m_takenKey == event->key()) {
        m_takenKey = 0;
        return true;
    }
    m_takenKey = 0;
    return m_bar.model().keyDown(menuKey);
}

bool MenuBarEvents::mouseDown(QWindow* receiver, QMouseEvent* event) {
    if (!m_bar.isShown()) {
        if (!m_bar.model().isIdle())
            m_bar.dismiss();
        return false;
    }
    MenuBarModel::Place place = MenuBarModel::Place::elsewhere;
    if (receiver == m_bar.panel()->windowHandle()) {
        place = MenuBarModel::Place::dropDown;
    } else if (receiver == m_bar.window()->windowHandle()) {
        const MenuBarView* strip = m_bar.view();
        if (strip->rect().contains(strip->mapFromGlobal(event->globalPosition().toPoint())))
            place = MenuBarModel::Place::titleStrip;
    }
    return m_bar.model().mouseDown(place);
}
