#pragma once

#include "jobs/Alert.h"

#include <QString>

// Asks, from a job's thread, whether a checksum file that is there already
// may be replaced; the alert shows on the main thread while the job waits.
// "Replace All" and "Skip All" hold for the rest of the job. Without a
// prompter nothing is replaced: nobody could have agreed.
class ChecksumReplaceAsker {
public:
    enum class Choice { replace, skip, cancel };

    explicit ChecksumReplaceAsker(Prompter* prompter)
        : m_prompter(prompter) {}

    // `name` is the file's name, `folder` where it is, both for showing.
    Choice ask(const QString& name, const QString& folder);

    static Alert question(const QString& name, const QString& folder);

private:
    Prompter* m_prompter;
    bool m_replaceAll = false;
    bool m_skipAll = false;
};
