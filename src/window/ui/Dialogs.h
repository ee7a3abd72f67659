#pragma once

#include <QString>

#include <optional>

class QWidget;

// The blocking questions the commands ask. Each runs an application-modal
// alert and returns when the user has answered; none means cancelled.
namespace Dialogs {
// A one-line text, trimmed of spaces and tabs; an empty answer counts as none.
std::optional<QString> prompt(const QString& title, const QString& message,
                              const QString& defaultValue, const QString& ok,
                              QWidget* parent = nullptr);

// The password exactly as typed: empty is an answer, distinct from cancel.
std::optional<QString> password(const QString& title, const QString& message, const QString& ok,
                                QWidget* parent = nullptr);

std::optional<QString> archivePassword(const QString& archiveName, bool wrong, const QString& ok,
                                       QWidget* parent = nullptr);

struct TransferAnswer {
    QString text; // empty when the dialog had no field
    bool queued = false;
};

// The confirmation of a copy, move or similar, with a third button "F2 Queue"
// that puts the job into the queue. F2 presses it even while the text field
// has the focus. With a default value the answer carries the edited text
// (trimmed; an empty text counts as cancel).
std::optional<TransferAnswer> transfer(const QString& title, const QString& message,
                                       const std::optional<QString>& defaultValue,
                                       const QString& ok, bool destructive,
                                       QWidget* parent = nullptr);

// Spaces and tabs off both ends (not other white space, as the field shows it).
QString trimmed(const QString& text);
} // namespace Dialogs
