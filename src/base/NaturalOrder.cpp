/*
 * Configures one collator on a thread's first call and returns that same object afterwards.
 * Numeric mode puts "file2" before "file10".
 */
#include "base/NaturalOrder.h"

#include <QLocale>

namespace NaturalOrder {
QCollator& collator() {
    thread_local QCollator instance = [] {
        QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return instance;
}
} // namespace NaturalOrder
