/*
 * Shows one empty 1200 by 760 window and defines the destructor where QMainWindow is complete, as
 * unique_ptr needs.
 */
#include "app/AppDelegate.h"

#include <QMainWindow>

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Quorvane"));
    m_window->resize(1200, 760);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
