#include "panels/ui/MarkColor.h"

#include <algorithm>
#include <cmath>

namespace {
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

namespace MarkColor {

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background, double minimum) {
    if (contrast(wanted, background) >= minimum)
        return wanted;
    // Towards black on a light row, towards white on a dark one: whichever
    // end can reach the contrast at all (black and white reach 4.5 on any
    // background).
    const bool darker = contrast(Qt::black, background) >= contrast(Qt::white, background);
    const QColor hsl = wanted.toHsl();
    const float hue = std::max(0.0F, hsl.hslHueF()); // -1 for a grey
    const float saturation = hsl.hslSaturationF();
    // The lightness steps from the wanted one to the end, in small steps, so
    // the colour keeps as much of its own as it can.
    constexpr int steps = 100;
    const float from = hsl.lightnessF();
    const float to = darker ? 0.0F : 1.0F;
    for (int step = 1; step <= steps; ++step) {
        const float lightness = from + (to - from) * static_cast<float>(step) / steps;
        const QColor candidate = QColor::fromHslF(hue, saturation, lightness).toRgb();
        if (contrast(candidate, background) >= minimum)
            return candidate;
    }
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}
} // namespace MarkColor
