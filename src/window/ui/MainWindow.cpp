#include "window/ui/MainWindow.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closeRequested) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The termination request decides; the window stays until the
    // application ends.
    event->ignore();
    closeRequested();
}
