#include "base/ByteCountFormatter.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace ByteCountFormatter {

QString format(qint64 bytes) {
    const bool negative = bytes < 0;
    // Work on the magnitude as a double: qint64's minimum has no positive twin.
    const double magnitude = std::fabs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000) {
        const qint64 whole = qint64(magnitude);
        return sign + QString::number(whole) +
               (whole == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }

    struct Unit {
        const char* name;
        int decimals;
    };
    // Kilobytes are shown whole, megabytes with one decimal, larger units with two.
    static constexpr std::array<Unit, 6> units{
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

    double value = magnitude / 1000.0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // 999,999 bytes rounds to 1000 KB; show it as the next unit instead.
        if (rounded >= 1000.0 && i + 1 < units.size()) {
            value /= 1000.0;
            continue;
        }
        QString number = QString::number(rounded, 'f', units[i].decimals);
        if (number.contains(QLatin1Char('.'))) {
            while (number.endsWith(QLatin1Char('0')))
                number.chop(1);
            if (number.endsWith(QLatin1Char('.')))
                number.chop(1);
        }
        return sign + number + QLatin1Char(' ') + QLatin1String(units[i].name);
    }
    return {};
}

} // namespace ByteCountFormatter
