#pragma once

#include <QMainWindow>

#include <functional>

// The top-level window. Its close button does not close it directly: it asks
// whoever runs the program (a quit with running jobs asks first), which then
// ends the application.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Called instead of closing; without it the window closes normally.
    std::function<void()> closeRequested;

protected:
    void closeEvent(QCloseEvent* event) override;
};
