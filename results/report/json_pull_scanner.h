// A pull scanner of JSON over a fixed buffer, for the fleet's results-file scan
// (results_file_scan.cpp): values are read token by token where they are kept, and passed over
// by finding only quotes, backslashes and brackets where not, which is what makes a results
// file's runs cheap. It knows strings, escapes and nesting, and builds nothing; the file goes
// through a buffer of its own, so memory stays bounded for a file of any size.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/report/document_reader.h"

// A number as JSON writes one: from_chars also takes "nan", "inf" and "infinity", which no JSON
// holds, and a damaged figure must be refused like 1e999 is, not read as no result.
bool jsonNumberWord(const std::string& word, double& number);

class JsonPullScanner {
public:
    explicit JsonPullScanner(std::FILE* file) : file_(file), buffer_(bufferBytes) {}

    std::string problem;

    bool fail(const std::string& what)
    {
        if (problem.empty())
            problem = what;
        return false;
    }

    // The next byte, or -1 at the end of the file.
    int peek()
    {
        if (at_ == end_ && !refill())
            return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    void advance() { ++at_; }

    int nextNonSpace()
    {
        for (;;) {
            const int c = peek();
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return c;
            advance();
        }
    }

    bool expect(char wanted);

    // After an object's or array's member: true for another one, false at its end (or damage).
    bool another(char closing, bool& damaged);

    // True at the closing bracket (consumed), so an empty object or array has no member.
    bool closesAt(char closing);

    // A string, decoded, of at most limit bytes.
    bool readString(std::string& text, std::size_t limit = maxRunText);

    // A number, true, false or null: the bare word.
    bool readWord(std::string& word);

    // A number or null; anything else is damage.
    bool readNumber(std::optional<double>& value);

    // The value at hand as text: a string decoded, a number or a word as written. Nested values
    // are skipped and give an empty text.
    bool readScalarText(std::string& text);

    bool skipValue();

private:
    static constexpr std::size_t bufferBytes = 256 * 1024;

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    long long consumed_ = 0;  // bytes of the file before the buffer's start

    long long offset() const { return consumed_ + static_cast<long long>(at_); }

    bool refill();

    bool readHex(unsigned long& code);

    // After a backslash: the character it stands for. A lone surrogate becomes U+FFFD, as the
    // JSON library reads nothing better from it either.
    bool readEscape(std::string& text);

    // The string's bytes from here to the next quote or backslash in the buffer, or to its end,
    // passed over at once.
    std::string_view plainBytes();

    // The rest of a string after its opening quote, decoded into text (at most limit bytes) or,
    // with none, passed over.
    bool restOfString(std::string* text, std::size_t limit);

    // An object or array: only quotes, backslashes and brackets matter, and brackets inside
    // strings do not. Which bracket closes which is left to the caller's next token. One pass
    // over the bytes with a table of the five that matter: nearly all of a results file's bytes
    // (its runs' figures) go through here.
    bool skipNested();
};
