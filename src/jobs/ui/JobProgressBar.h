#pragma once

#include <optional>

class QProgressBar;

// The small bars of the job strip and its list: determinate with a fraction,
// an endless animation without one.
namespace JobProgressBar {
QProgressBar* make();
void show(QProgressBar* bar, std::optional<double> fraction);
bool isIndeterminate(const QProgressBar* bar);
} // namespace JobProgressBar
