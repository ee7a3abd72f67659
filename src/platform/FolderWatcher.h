#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;

// Watches one folder for changes of its contents (entries created, deleted,
// renamed, written, their attributes) and of the folder itself (deleted or
// moved away). A burst of events becomes one `changed` signal, `settleMs`
// after the last event. Lives on the thread that created it.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    static constexpr int settleMs = 300;

    // Replaces the watched folder. Returns false (and watches nothing) when
    // the folder cannot be watched.
    bool watch(const QByteArray& path);
    void stop();
    bool isWatching() const { return m_fd >= 0; }

Q_SIGNALS:
    void changed();

private:
    void drain();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_settle;
};
