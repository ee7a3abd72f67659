#pragma once

#include "settings/Settings.h"

class Preferences;

// Whether copies and moves read back every file they wrote and compare it
// with its source, under "verifyCopies"; off unless stored as on. An option
// of the settings window of its own, below the table of Settings, as the
// job reads it rather than the window.
namespace VerifySetting {
const Settings::Option& option();

bool isOn(const Preferences& preferences);
// Stores the choice and posts settingsChanged.
void set(bool on, Preferences& preferences);
} // namespace VerifySetting
