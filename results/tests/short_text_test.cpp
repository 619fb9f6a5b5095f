// The inline byte helpers against the plain loops they stand for, at every length and position
// a word boundary can fall on, with the neighbours of the searched byte that can raise a false
// alarm in a word-at-a-time search.
#include <gtest/gtest.h>

#include <string>

#include "results/report/short_text.h"

namespace {

TEST(ShortText, FindByteFindsTheFirstLineEndWhereverItIs)
{
    // 0x0b and 0x09 sit one above and one below the line end 0x0a, and 0x8a differs from it only
    // in the top bit.
    const char fillers[] = {'a', '\x0b', '\x09', '\x00', '\x8a', '\xff'};
    for (char filler : fillers)
        for (std::size_t size = 0; size <= 24; ++size)
            for (std::size_t first = 0; first <= size; ++first) {
                std::string text(size, filler);
                // With first equal to size no line end is written, so the expected result is the
                // end pointer.
                if (first < size)
                    text[first] = '\n';
                // Later line ends must not win over the first: with size 8 and first 2 they stand
                // at 2, 3 and 6, and the answer stays 2.
                for (std::size_t later = first + 1; later < size; later += 3)
                    text[later] = '\n';
                const char* found = findByte(text.data(), text.data() + size, '\n');
                EXPECT_EQ(static_cast<std::size_t>(found - text.data()), first)
                    << "size " << size << ", filler " << int(filler);
            }
}

TEST(ShortText, SkipByteStopsAtTheFirstOtherByte)
{
    // 0xa0 is the space 0x20 with its top bit set, and '!' is 0x21, one above it.
    const char others[] = {'0', '\t', '\x00', '\xa0', '!'};
    for (char other : others)
        for (std::size_t size = 0; size <= 24; ++size)
            for (std::size_t first = 0; first <= size; ++first) {
                std::string text(size, ' ');
                // Every second byte stays a space, so a search that resumes skipping after a
                // mismatch gives a wrong offset. When first equals size the text is all spaces and
                // the end is expected.
                for (std::size_t at = first; at < size; at += 2)
                    text[at] = other;
                const char* found = skipByte(text.data(), text.data() + size, ' ');
                EXPECT_EQ(static_cast<std::size_t>(found - text.data()), first)
                    << "size " << size << ", other " << int(other);
            }
}

TEST(ShortText, SameBytesAndCopyBytesAtEveryLength)
{
    const std::string source = "Sequential Writes:     0.00      0.00";
    for (std::size_t size = 0; size <= source.size(); ++size) {
        // '#' does not occur in the source, so a byte left uncopied shows up in the comparison
        // below.
        std::string copy(size, '#');
        EXPECT_EQ(copyBytes(copy.data(), source.data(), size), copy.data() + size);
        EXPECT_EQ(copy, source.substr(0, size));
        EXPECT_TRUE(sameBytes(copy.data(), source.data(), size));
        if (size > 0) {
            copy[size - 1] ^= 1;
            EXPECT_FALSE(sameBytes(copy.data(), source.data(), size)) << size;
            // Flipping the same bit again restores the last byte, so the next check sees a
            // difference in the first byte alone. At size 1 both checks change the same byte.
            copy[size - 1] ^= 1;
            copy[0] ^= 1;
            EXPECT_FALSE(sameBytes(copy.data(), source.data(), size)) << size;
        }
    }
}

}  // namespace
