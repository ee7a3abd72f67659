#pragma once

#include <QObject>

#include <memory>

class QMainWindow;

// Owns the windowed application's top-level objects for the whole run.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    void applicationDidFinishLaunching();

private:
    std::unique_ptr<QMainWindow> m_window;
};
