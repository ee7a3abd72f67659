/*
 * Refuses a login whose host, user or password holds characters that could be misread once it is
 * handed on. The fields are checked in that order, and the first bad one throws an error that
 * names the field but not its content.
 */
#include "servers/RemoteLogin.h"

#include "base/Error.h"

#include <QList>

namespace {

bool isLineBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

Error unsafeLogin(const char* what) {
    return Error::wexlo(Error::unsafeLogin, QStringLiteral("The ") + QLatin1String(what) +
                                                QStringLiteral(" contains characters that are "
                                                               "not allowed."));
}

} // namespace

void RemoteLogin::validate() const {
    static const QString hostExtras = QStringLiteral(".-_:[]%");
    // A leading hyphen could pass for an option on a command line. An empty host fails here, while
    // an empty user passes below.
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        throw unsafeLogin("host name");
    // Goes by whole code points, so letters outside ASCII pass; the range test comes first because
    // QChar holds only 16 bits.
    for (char32_t c : host.toUcs4())
        if (!QChar::isLetterOrNumber(c) && !(c < 0x80 && hostExtras.contains(QChar(c))))
            throw unsafeLogin("host name");

    if (user.startsWith(QLatin1Char('-')))
        throw unsafeLogin("user name");
    for (char32_t c : user.toUcs4())
        if (QChar::isSpace(c) || isLineBreak(c) || QChar::category(c) == QChar::Other_Control ||
            c == '@' || c == ':')
            throw unsafeLogin("user name");

    // Spaces and a leading hyphen are fine in a password; only line breaks and NUL are refused.
    for (char32_t c : password.toUcs4())
        if (isLineBreak(c) || c == 0)
            throw unsafeLogin("password");
}
