/*
 * Holds one option outside the table of Settings and leaves reading and writing to the functions
 * there, so it follows the same rules for booleans and fallback.
 */
#include "settings/VerifySetting.h"

#include "settings/Preferences.h"

const Settings::Option& VerifySetting::option() {
    // Static, so the returned reference stays valid.
    static const Settings::Option verify{
        QStringLiteral("verifyCopies"), QStringLiteral("Verify copied files"),
        QStringLiteral("Copies and moves read each file back from the disk and compare it with "
                       "the original before it takes its name; a file that differs is reported "
                       "and the original of a move is kept. Copying takes longer."),
        false};
    return verify;
}

bool VerifySetting::isOn(const Preferences& preferences) {
    return Settings::isOn(option(), preferences);
}

void VerifySetting::set(bool on, Preferences& preferences) {
    Settings::set(option(), on, preferences);
}
