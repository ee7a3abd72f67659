/*
 * Searches a block of bytes for a fixed needle, optionally ignoring the case of ASCII letters. The
 * constructor prepares the needle and a mask per byte; the search then picks out positions where
 * the needle's first and last bytes both fit, and compares the whole needle only there. With SSE2
 * it tests 16 positions at once and leaves the remainder to a plain loop.
 */
#include "search/NeedleFinder.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

NeedleFinder::NeedleFinder(const QByteArray& needle, bool caseSensitive) {
    m_needle.reserve(std::size_t(needle.size()));
    m_fold.reserve(std::size_t(needle.size()));
    for (const char c : needle) {
        unsigned char byte = static_cast<unsigned char>(c);
        // Setting bit 0x20 lowers an ASCII capital, and the unsigned cast turns values below 'a'
        // into huge ones: 'K' gives 10, a letter, while '@' gives -1, which wraps and fails.
        const bool letter = unsigned((byte | 0x20) - 'a') < 26u;
        if (!caseSensitive && letter) {
            byte |= 0x20;
            m_fold.push_back(0x20);
        } else {
            // A zero mask leaves the text byte unchanged, so non-letters must match exactly.
            m_fold.push_back(0);
        }
        m_needle.push_back(byte);
    }
}

bool NeedleFinder::matchesAt(const unsigned char* at) const {
    const std::size_t size = m_needle.size();
    for (std::size_t k = 0; k < size; ++k)
        if ((at[k] | m_fold[k]) != m_needle[k])
            return false;
    return true;
}

bool NeedleFinder::foundIn(const char* bytes, std::size_t size) const {
    const std::size_t length = m_needle.size();
    if (length == 0)
        return true;
    // Also keeps the unsigned subtraction for starts from wrapping.
    if (size < length)
        return false;
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char first = m_needle.front();
    const unsigned char last = m_needle.back();
    const unsigned char firstFold = m_fold.front();
    const unsigned char lastFold = m_fold.back();
    // Positions 0 to starts - 1 may begin a match.
    const std::size_t starts = size - length + 1;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i firstWanted = _mm_set1_epi8(char(first));
    const __m128i lastWanted = _mm_set1_epi8(char(last));
    const __m128i firstOr = _mm_set1_epi8(char(firstFold));
    const __m128i lastOr = _mm_set1_epi8(char(lastFold));
    // This bound keeps the tail load inside the text: with size 20 and length 5, starts is 16 and
    // the single tail load covers bytes 4 to 19.
    for (; i + 16 <= starts; i += 16) {
        const __m128i heads =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), firstOr);
        const __m128i tails = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1)), lastOr);
        auto candidates = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(heads, firstWanted), _mm_cmpeq_epi8(tails, lastWanted))));
        while (candidates != 0) {
            if (matchesAt(text + i + std::size_t(std::countr_zero(candidates))))
                return true;
            // Clears the lowest set bit, moving on to the next candidate position.
            candidates &= candidates - 1;
        }
    }
#endif
    for (; i < starts; ++i)
        if ((text[i] | firstFold) == first && (text[i + length - 1] | lastFold) == last &&
            matchesAt(text + i))
            return true;
    return false;
}
