/*
 * Packs a domain, a code and a text into one exception; both errno factories end in the same
 * constructor.
 */
#include "base/Error.h"

#include <cstring>

// The parameter has been moved from by the time m_what is built, so m_what reads the member, which
// works because m_description is declared before it.
Error::Error(QString domain, int code, QString description)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
    , m_what(m_description.toUtf8()) {}

Error Error::wexlo(int code, QString description) {
    return Error(wexloDomain, code, std::move(description));
}

Error Error::posix(int err) {
    // strerrordesc_np is locale-independent and thread-safe, unlike strerror.
    const char* text = strerrordesc_np(err);
    return Error(posixDomain, err,
                 text ? QString::fromUtf8(text) : QStringLiteral("Unknown error %1").arg(err));
}

Error Error::posix(int err, const QString& context) {
    Error plain = posix(err);
    return Error(posixDomain, err, context + QStringLiteral(": ") + plain.description());
}
