#pragma once

#include <QString>

#include <array>

class Preferences;

// The six on/off options of the program, read from and written to the
// preferences store the caller holds (a window its own, a test its own).
class Settings {
public:
    struct Option {
        QString key;
        QString title;
        QString help;
        bool fallback;
    };

    enum Index { showHidden, windowMenu, functionBar, confirmTrash, spaceAdvances, imageGallery };

    // In table order, which is also the settings window's checkbox order.
    static const std::array<Option, 6>& options();
    static const Option& option(Index index) { return options()[index]; }

    // The stored boolean, or the option's fallback when nothing (or something
    // that is not a boolean) is stored. Read afresh every time.
    static bool isOn(const Option& option, const Preferences& preferences);
    static bool isOn(Index index, const Preferences& preferences) {
        return isOn(option(index), preferences);
    }
    // Stores the boolean and posts settingsChanged.
    static void set(const Option& option, bool on, Preferences& preferences);
    static void set(Index index, bool on, Preferences& preferences) {
        set(option(index), on, preferences);
    }
};
