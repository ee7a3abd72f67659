/*
 * Holds the one Notifier, built when shared() is first called.
 */
#include "settings/Notifier.h"

Notifier& Notifier::shared() {
    static Notifier notifier;
    return notifier;
}
