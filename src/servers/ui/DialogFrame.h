#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// The alert-like frame the connection questions share: a bold message, a
// smaller informative text, a form below them and a row of buttons, the
// first the default (Return, accepts), one titled "Cancel" answering Escape
// (rejects). Buttons are found by their object name "button:" + title.
namespace DialogFrame {
void build(QDialog* dialog, const QString& message, const QString& informative, QWidget* form,
           const QStringList& buttons);
} // namespace DialogFrame
