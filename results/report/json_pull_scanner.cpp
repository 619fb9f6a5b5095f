// Nearly all of a results file's bytes (its runs' figures) go through skipNested, the nesting
// pass the first pass over a document uses too (json_nesting.h); strings are copied out a run of
// plain bytes at a time.
#include "results/report/json_pull_scanner.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "results/report/json_nesting.h"
#include "results/report/utf8_text.h"

// A digit must come first, after an optional minus, since from_chars by itself would also take
// "inf", "nan" and ".5". The whole word must then be used up, so "1.5x" fails, as does "1e999",
// which is out of a double's range.
bool jsonNumberWord(const std::string& word, double& number)
{
    const std::size_t first = !word.empty() && word[0] == '-' ? 1 : 0;
    if (first >= word.size() || word[first] < '0' || word[first] > '9')
        return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    return error == std::errc() && end == word.data() + word.size();
}

bool JsonPullScanner::expect(char wanted)
{
    const int c = nextNonSpace();
    if (c != static_cast<unsigned char>(wanted))
        return fail(c < 0 ? "cut short" : std::string("expected '") + wanted + "' at byte " + std::to_string(offset()));
    advance();
    return true;
}

// Called after an element, to step over the comma or the closing bracket. False means either that
// the container closed or that the input is broken; only damaged tells which, and it is never
// cleared here, so the caller sets it to false beforehand.
bool JsonPullScanner::another(char closing, bool& damaged)
{
    const int c = nextNonSpace();
    advance();
    if (c == ',')
        return true;
    if (c != static_cast<unsigned char>(closing)) {
        damaged = true;
        fail(c < 0 ? "cut short" : "damaged at byte " + std::to_string(offset()));
    }
    return false;
}

// Lets a caller test for an empty container before reading a first element: any other byte stays
// unread for the next call.
bool JsonPullScanner::closesAt(char closing)
{
    if (nextNonSpace() != static_cast<unsigned char>(closing))
        return false;
    advance();
    return true;
}

bool JsonPullScanner::readString(std::string& text, std::size_t limit)
{
    text.clear();
    const int first = nextNonSpace();
    if (first != '"')
        return fail(first < 0 ? "cut short" : "expected a string at byte " + std::to_string(offset()));
    advance();
    return restOfString(&text, limit);
}

// Takes a bare value (number, true, null) up to a delimiter, which stays unread for another() or
// closesAt() to see. What the word says is left to the caller.
bool JsonPullScanner::readWord(std::string& word)
{
    word.clear();
    nextNonSpace();
    for (;;) {
        const int c = peek();
        if (c < 0 || c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            break;
        word += static_cast<char>(c);
        advance();
        // Keeps a run of bytes without a delimiter from growing the word: the 65th byte fails.
        if (word.size() > 64)
            return fail("a value too long at byte " + std::to_string(offset()));
    }
    if (word.empty())
        return fail(peek() < 0 ? "cut short" : "expected a value at byte " + std::to_string(offset()));
    return true;
}

// True with value empty means the input said null; false means no number could be read.
bool JsonPullScanner::readNumber(std::optional<double>& value)
{
    std::string word;
    if (!readWord(word))
        return false;
    value.reset();
    if (word == "null")
        return true;
    double number = 0.0;
    if (!jsonNumberWord(word, number))
        return fail("'" + word + "' is not a number");
    value = number;
    return true;
}

// Gives a string unescaped and a bare word as written. Null and a container both succeed with
// empty text, the container being stepped over whole so that the scanner stands after it.
bool JsonPullScanner::readScalarText(std::string& text)
{
    const int c = nextNonSpace();
    if (c == '"')
        return readString(text);
    if (c == '{' || c == '[') {
        text.clear();
        return skipValue();
    }
    if (!readWord(text))
        return false;
    if (text == "null")
        text.clear();
    return true;
}

bool JsonPullScanner::skipValue()
{
    const int c = nextNonSpace();
    if (c == '"') {
        advance();
        return restOfString(nullptr, 0);
    }
    if (c == '{' || c == '[')
        return skipNested();
    std::string word;
    return readWord(word);
}

// Overwrites the buffer, so it may be called only when every byte held has been used. False means
// that no byte came, at the end of the input or on a read error.
bool JsonPullScanner::refill()
{
    // Counts the old buffer's bytes before end_ is replaced by the new length.
    consumed_ += static_cast<long long>(end_);
    at_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ == 0 && std::ferror(file_))
        fail(std::string("cannot read: ") + std::strerror(errno));
    return end_ > 0;
}

bool JsonPullScanner::readHex(unsigned long& code)
{
    code = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = peek();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return fail("a bad \\u escape at byte " + std::to_string(offset()));
        code = code * 16 + static_cast<unsigned long>(digit);
        advance();
    }
    return true;
}

bool JsonPullScanner::readEscape(std::string& text)
{
    const int c = peek();
    if (c < 0)
        return fail("cut short in a string");
    advance();
    switch (c) {
    case '"': text += '"'; return true;
    case '\\': text += '\\'; return true;
    case '/': text += '/'; return true;
    case 'b': text += '\b'; return true;
    case 'f': text += '\f'; return true;
    case 'n': text += '\n'; return true;
    case 'r': text += '\r'; return true;
    case 't': text += '\t'; return true;
    case 'u': break;
    default: return fail("a bad escape at byte " + std::to_string(offset()));
    }
    unsigned long code = 0;
    if (!readHex(code))
        return false;
    if (code >= 0xd800 && code <= 0xdbff && peek() == '\\') {
        advance();
        if (peek() != 'u')
            return fail("a bad escape at byte " + std::to_string(offset()));
        advance();
        unsigned long low = 0;
        if (!readHex(low))
            return false;
        if (low >= 0xdc00 && low <= 0xdfff) {
            appendUtf8(text, static_cast<char32_t>(0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00)));
            return true;
        }
        appendUtf8(text, 0xfffd);
        code = low;
    }
    appendUtf8(text, code >= 0xd800 && code <= 0xdfff ? 0xfffd : static_cast<char32_t>(code));
    return true;
}

// The view points into the buffer, so it must be copied out before the next refill. It is empty
// when a quote or backslash comes next.
std::string_view JsonPullScanner::plainBytes()
{
    const char* from = buffer_.data() + at_;
    const char* stop = from;
    const char* last = buffer_.data() + end_;
    while (stop < last && *stop != '"' && *stop != '\\')
        ++stop;
    at_ += static_cast<std::size_t>(stop - from);
    return {from, static_cast<std::size_t>(stop - from)};
}

// Expects the opening quote to be consumed already. A null text skips the string without copying,
// and limit is then ignored.
bool JsonPullScanner::restOfString(std::string* text, std::size_t limit)
{
    for (;;) {
        if (at_ == end_ && !refill())
            return fail("cut short in a string");
        const std::string_view plain = plainBytes();
        if (text != nullptr) {
            text->append(plain);
            // Bytes added by an escape are counted here on the next round, which comes before the
            // closing quote is accepted.
            if (text->size() > limit)
                return fail("a string longer than " + std::to_string(limit) + " bytes");
        }
        // The buffer ran out inside the string; the next round refills and carries on.
        if (at_ == end_)
            continue;
        const char c = buffer_[at_];
        advance();
        if (c == '"')
            return true;
        if (text != nullptr) {
            if (!readEscape(*text))
                return false;
        } else if (peek() < 0) {
            return fail("cut short in a string");
        } else {
            advance();
        }
    }
}

// Must start on the opening bracket itself: depth begins at 0, and that bracket raises it to 1.
bool JsonPullScanner::skipNested()
{
    // Kept outside the loop so that depth, an open string or a pending escape carries over from
    // one buffer to the next.
    JsonNesting nesting;
    for (;;) {
        if (at_ == end_ && !refill())
            return fail("cut short");
        const char* from = buffer_.data() + at_;
        const char* after = passNesting(nesting, from, buffer_.data() + end_, 0);
        at_ += static_cast<std::size_t>(after - from);
        if (nesting.depth == 0)
            return true;
    }
}
