/*
 * Checks the mapping between path bytes and text in both directions. Valid UTF-8 stays readable,
 * while invalid bytes, control characters and the percent sign become %XX, and decoding must
 * return the exact bytes.
 */
#include "base/PathText.h"

#include <gtest/gtest.h>

TEST(PathText, EveryByteStringComesBackAndOnlyOddBytesAreEncoded) {
    struct Case {
        QByteArray path;
        QString text;
    };
    // The percent sign is encoded too, or a name holding a literal "%41" could be taken for an
    // escape: "/100%/%41" becomes "/100%25/%2541".
    const Case cases[] = {
        {"/home/ann/Documents", QStringLiteral("/home/ann/Documents")},
        {"/srv/a, b = c; \"d\"", QStringLiteral("/srv/a, b = c; \"d\"")},
        {"/tmp/caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80", QString::fromUtf8("/tmp/café/€/😀")},
        {"/tmp/caf\xe9", QStringLiteral("/tmp/caf%E9")},
        {"/100%/%41", QStringLiteral("/100%25/%2541")},
        {"/line\nbreak\t\x7f", QStringLiteral("/line%0Abreak%09%7F")},
        // Overlong "/", a surrogate, beyond U+10FFFF, a cut-short sequence
        // and a stray continuation byte are not UTF-8.
        {"/\xc0\xaf", QStringLiteral("/%C0%AF")},
        {"/\xed\xa0\x80", QStringLiteral("/%ED%A0%80")},
        {"/\xf4\x90\x80\x80", QStringLiteral("/%F4%90%80%80")},
        {"/\xe2\x82", QStringLiteral("/%E2%82")},
        {"/\x80x", QStringLiteral("/%80x")},
        {"", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathText::encoded(c.path), c.text) << c.path.toHex().toStdString();
        EXPECT_EQ(PathText::decoded(PathText::encoded(c.path)), c.path)
            << c.path.toHex().toStdString();
    }
    // Between two ASCII letters a byte from 0x80 up can never be part of valid UTF-8. The explicit
    // length keeps the zero byte as well.
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray path = "/a" + QByteArray(1, char(byte)) + "b";
        EXPECT_EQ(PathText::decoded(PathText::encoded(path)), path) << byte;
    }
}

TEST(PathText, AHandTypedTextMeansWhatItShows) {
    EXPECT_EQ(PathText::decoded(QStringLiteral("/tmp/100%")), QByteArray("/tmp/100%"));
    // "zz" is not hexadecimal and "%4" has one digit too few, so both stay as typed.
    EXPECT_EQ(PathText::decoded(QStringLiteral("/tmp/%zz%4")), QByteArray("/tmp/%zz%4"));
    // Lower-case digits are accepted although encoding writes upper-case ones.
    EXPECT_EQ(PathText::decoded(QStringLiteral("/tmp/caf%e9")), QByteArray("/tmp/caf\xe9"));
    EXPECT_EQ(PathText::decoded(QString::fromUtf8("/tmp/café")), QByteArray("/tmp/caf\xc3\xa9"));
}
