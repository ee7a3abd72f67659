/*
 * Maps an optional fraction onto a bar: a value sets one of 1000 steps, and no value sets the
 * range 0 to 0, which isIndeterminate() reads back.
 */
#include "jobs/ui/JobProgressBar.h"

#include <QProgressBar>

#include <algorithm>

namespace {
constexpr int steps = 1000;
}

namespace JobProgressBar {

QProgressBar* make() {
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setRange(0, steps);
    bar->setMaximumHeight(8);
    return bar;
}

void show(QProgressBar* bar, std::optional<double> fraction) {
    if (!fraction) {
        bar->setRange(0, 0); // Qt animates a bar without a range
        return;
    }
    bar->setRange(0, steps);
    // Clamped before scaling, so 1.2 gives 1000 and -0.1 gives 0.
    bar->setValue(int(std::clamp(*fraction, 0.0, 1.0) * steps));
}

bool isIndeterminate(const QProgressBar* bar) {
    return bar->minimum() == 0 && bar->maximum() == 0;
}
} // namespace JobProgressBar
