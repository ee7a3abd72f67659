#pragma once

#include <QCollator>

namespace NaturalOrder {
// The natural, case-insensitive name comparison of this thread (a collator
// is not thread-safe). Qt's collator in the C locale compares code points
// and ignores numeric mode, so that locale gets the root rules instead.
QCollator& collator();
} // namespace NaturalOrder
