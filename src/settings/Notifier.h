#pragma once

#include <QObject>

// The process-wide notifications. Posted and delivered on the main thread.
class Notifier : public QObject {
    Q_OBJECT
public:
    static Notifier& shared();

Q_SIGNALS:
    // "WexloSettingsChanged": an option of Settings was written.
    void settingsChanged();
    // "JobCenter.changed": a job started, finished or was queued.
    void jobCenterChanged();
};
