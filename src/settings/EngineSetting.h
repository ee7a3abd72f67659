#pragma once

#include <QString>

class Preferences;

// How many threads the engine that sizes folders and searches may use, under
// "engineThreads": 0 (also when nothing, or no whole number from 0 up, is
// stored) lets it use every core the process may run on; a number caps it.
namespace EngineSetting {
inline const QString key = QStringLiteral("engineThreads");
// The settings window offers no more than this; a larger stored number
// still caps at what it says.
constexpr int largestOffered = 256;

int threads(const Preferences& preferences);
// Stores the cap, applies it and posts settingsChanged.
void set(int threads, Preferences& preferences);
// Hands the stored cap to the engine (WorkPool); the program does it at start.
void apply(const Preferences& preferences);
} // namespace EngineSetting
