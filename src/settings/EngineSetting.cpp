/*
 * Stores the thread cap and passes it on to WorkPool.
 */
#include "settings/EngineSetting.h"

#include "settings/Notifier.h"
#include "settings/Preferences.h"
#include "tasks/WorkPool.h"

#include <QVariant>

int EngineSetting::threads(const Preferences& preferences) {
    bool ok = false;
    const int stored = preferences.value(key).toInt(&ok);
    // A stored "abc" fails the conversion and -3 is not above 0; both give 0.
    return ok && stored > 0 ? stored : 0;
}

void EngineSetting::set(int threads, Preferences& preferences) {
    preferences.setValue(key, threads > 0 ? threads : 0);
    // Applied before the signal, so listeners run with the new cap handed over.
    apply(preferences);
    Q_EMIT Notifier::shared().settingsChanged();
}

void EngineSetting::apply(const Preferences& preferences) {
    WorkPool::setThreadCap(threads(preferences));
}
