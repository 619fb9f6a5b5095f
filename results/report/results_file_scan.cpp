// A pull scanner over a fixed buffer. Values a fleet keeps are read token by token (the flat
// statistics entries, the builds' names, flags, compilers and paths, the leaves of "machine");
// everything else is skipped by finding only quotes, backslashes and brackets, which is what
// makes the runs cheap: measured on 1000 files of 50 runs each (bench/fleet_scaling), a
// DOM or SAX parse of the runs costs ten times the rest of the fleet's work.
#include "results/report/results_file_scan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <atomic>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <cstring>

#include "results/report/figure_catalogue.h"
#include "results/report/utf8_text.h"

namespace {

constexpr std::size_t bufferBytes = 256 * 1024;

// A number as JSON writes one: from_chars also takes "nan", "inf" and "infinity", which no JSON
// holds, and a damaged figure must be refused like 1e999 is, not read as no result.
bool jsonNumberWord(const std::string& word, double& number)
{
    const std::size_t first = !word.empty() && word[0] == '-' ? 1 : 0;
    if (first >= word.size() || word[first] < '0' || word[first] > '9')
        return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    return error == std::errc() && end == word.data() + word.size();
}

class Scanner {
public:
    explicit Scanner(std::FILE* file) : file_(file), buffer_(bufferBytes) {}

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

    bool expect(char wanted)
    {
        const int c = nextNonSpace();
        if (c != static_cast<unsigned char>(wanted))
            return fail(c < 0 ? "cut short" : std::string("expected '") + wanted + "' at byte " + std::to_string(offset()));
        advance();
        return true;
    }

    // After an object's or array's member: true for another one, false at its end (or damage).
    bool another(char closing, bool& damaged)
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

    // True at the closing bracket (consumed), so an empty object or array has no member.
    bool closesAt(char closing)
    {
        if (nextNonSpace() != static_cast<unsigned char>(closing))
            return false;
        advance();
        return true;
    }

    // A string, decoded, of at most limit bytes.
    bool readString(std::string& text, std::size_t limit = maxRunText)
    {
        text.clear();
        const int first = nextNonSpace();
        if (first != '"')
            return fail(first < 0 ? "cut short" : "expected a string at byte " + std::to_string(offset()));
        advance();
        for (;;) {
            if (at_ == end_ && !refill())
                return fail("cut short in a string");
            const char* from = buffer_.data() + at_;
            const char* stop = from;
            const char* last = buffer_.data() + end_;
            while (stop < last && *stop != '"' && *stop != '\\')
                ++stop;
            text.append(from, stop);
            at_ += static_cast<std::size_t>(stop - from);
            if (text.size() > limit)
                return fail("a string longer than " + std::to_string(limit) + " bytes");
            if (stop == last)
                continue;
            advance();
            if (*stop == '"')
                return true;
            if (!readEscape(text))
                return false;
        }
    }

    // A number, true, false or null: the bare word.
    bool readWord(std::string& word)
    {
        word.clear();
        nextNonSpace();
        for (;;) {
            const int c = peek();
            if (c < 0 || c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
                break;
            word += static_cast<char>(c);
            advance();
            if (word.size() > 64)
                return fail("a value too long at byte " + std::to_string(offset()));
        }
        if (word.empty())
            return fail(peek() < 0 ? "cut short" : "expected a value at byte " + std::to_string(offset()));
        return true;
    }

    // A number or null; anything else is damage.
    bool readNumber(std::optional<double>& value)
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

    // The value at hand as text: a string decoded, a number or a word as written. Nested values
    // are skipped and give an empty text.
    bool readScalarText(std::string& text)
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

    bool skipValue()
    {
        const int c = nextNonSpace();
        if (c == '"')
            return skipString();
        if (c == '{' || c == '[')
            return skipNested();
        std::string word;
        return readWord(word);
    }

private:
    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    long long consumed_ = 0;  // bytes of the file before the buffer's start

    long long offset() const { return consumed_ + static_cast<long long>(at_); }

    bool refill()
    {
        consumed_ += static_cast<long long>(end_);
        at_ = 0;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        if (end_ == 0 && std::ferror(file_))
            fail(std::string("cannot read: ") + std::strerror(errno));
        return end_ > 0;
    }

    bool readHex(unsigned long& code)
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

    // After a backslash: the character it stands for. A lone surrogate becomes U+FFFD, as the
    // JSON library reads nothing better from it either.
    bool readEscape(std::string& text)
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

    bool skipString()
    {
        advance();
        for (;;) {
            if (at_ == end_ && !refill())
                return fail("cut short in a string");
            const char* from = buffer_.data() + at_;
            const char* stop = from;
            const char* last = buffer_.data() + end_;
            while (stop < last && *stop != '"' && *stop != '\\')
                ++stop;
            at_ += static_cast<std::size_t>(stop - from);
            if (stop == last)
                continue;
            advance();
            if (*stop == '"')
                return true;
            if (peek() < 0)
                return fail("cut short in a string");
            advance();
        }
    }

    // An object or array: only quotes, backslashes and brackets matter, and brackets inside
    // strings do not. Which bracket closes which is left to the caller's next token. One pass
    // over the bytes with a table of the five that matter: nearly all of a results file's bytes
    // (its runs' figures) go through here.
    bool skipNested()
    {
        enum : unsigned char { Plain, Quote, Backslash, Open, Close };
        static const auto kinds = [] {
            std::array<unsigned char, 256> table{};
            table['"'] = Quote;
            table['\\'] = Backslash;
            table['{'] = table['['] = Open;
            table['}'] = table[']'] = Close;
            return table;
        }();
        long long depth = 0;
        bool inString = false;
        bool escaped = false;  // the byte before was a backslash in a string
        for (;;) {
            if (at_ == end_ && !refill())
                return fail("cut short");
            const char* from = buffer_.data() + at_;
            const char* last = buffer_.data() + end_;
            const char* p = from;
            if (escaped) {
                escaped = false;
                ++p;
            }
            for (; p < last; ++p) {
                const unsigned char kind = kinds[static_cast<unsigned char>(*p)];
                if (kind == Plain)
                    continue;
                if (inString) {
                    if (kind == Quote) {
                        inString = false;
                    } else if (kind == Backslash) {
                        if (++p == last) {
                            escaped = true;
                            break;
                        }
                    }
                } else if (kind == Quote) {
                    inString = true;
                } else if (kind == Open) {
                    ++depth;
                } else if (kind == Close && --depth == 0) {
                    at_ += static_cast<std::size_t>(p + 1 - from);
                    return true;
                }
            }
            at_ = end_;
        }
    }
};

// The entry of one figure: a flat object whose nested members, if any, are passed over.
bool readStatistic(Scanner& scanner, ScannedStatistic& entry)
{
    if (!scanner.expect('{'))
        return false;
    if (scanner.closesAt('}'))
        return true;
    std::string key;
    bool damaged = false;
    do {
        if (!scanner.readString(key, 256) || !scanner.expect(':'))
            return false;
        static const std::pair<const char*, std::string ScannedStatistic::*> texts[] = {
            {"build", &ScannedStatistic::build},         {"program", &ScannedStatistic::program},
            {"figure", &ScannedStatistic::figure},       {"record_size", &ScannedStatistic::recordSize},
            {"unit", &ScannedStatistic::unit},           {"estimator", &ScannedStatistic::estimator}};
        static const std::pair<const char*, std::optional<double> ScannedStatistic::*> numbers[] = {
            {"estimate", &ScannedStatistic::estimate},
            {"ci_low", &ScannedStatistic::ciLow},
            {"ci_high", &ScannedStatistic::ciHigh}};
        static const std::pair<const char*, long long ScannedStatistic::*> counts[] = {
            {"n", &ScannedStatistic::n}, {"missing", &ScannedStatistic::missing}};
        const auto named = [&key](const auto& table) {
            return std::find_if(std::begin(table), std::end(table), [&key](const auto& row) { return key == row.first; });
        };
        bool read = true;
        if (const auto member = named(texts); member != std::end(texts)) {
            read = scanner.readScalarText(entry.*member->second);
        } else if (const auto value = named(numbers); value != std::end(numbers)) {
            read = scanner.readNumber(entry.*value->second);
        } else if (const auto count = named(counts); count != std::end(counts)) {
            std::optional<double> number;
            read = scanner.readNumber(number);
            entry.*count->second = number && *number >= 0 && *number < 1e15 ? static_cast<long long>(*number) : 0;
        } else {
            read = scanner.skipValue();
        }
        if (!read)
            return false;
    } while (scanner.another('}', damaged));
    if (const std::optional<Program> program = programNamed(entry.program))
        entry.kind = findFigureKind(*program, entry.figure, entry.recordSize, entry.unit);
    return !damaged;
}

ScannedRuns& runsOf(std::vector<ScannedRuns>& list, const std::string& build, const std::string& program)
{
    for (ScannedRuns& entry : list)
        if (entry.build == build && entry.program == program)
            return entry;
    ScannedRuns entry;
    entry.build = build;
    entry.program = program;
    list.push_back(entry);
    return list.back();
}

// One run: its build, program, status and file size; its figures are skipped unread.
bool readRun(Scanner& scanner, ScannedResults& results)
{
    if (!scanner.expect('{'))
        return false;
    std::string build, program, source, fileMb, key;
    std::optional<double> status;
    bool damaged = false;
    if (!scanner.closesAt('}')) {
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':'))
                return false;
            bool read = true;
            if (key == "build")
                read = scanner.readScalarText(build);
            else if (key == "program")
                read = scanner.readScalarText(program);
            else if (key == "source")
                read = scanner.readScalarText(source);
            else if (key == "file_mb")
                read = scanner.readScalarText(fileMb);
            else if (key == "status") {
                if (scanner.nextNonSpace() == '"' || scanner.nextNonSpace() == '{' || scanner.nextNonSpace() == '[') {
                    status = 1;
                    read = scanner.skipValue();
                } else
                    read = scanner.readNumber(status);
            } else
                read = scanner.skipValue();
            if (!read)
                return false;
        } while (scanner.another('}', damaged));
        if (damaged)
            return false;
    }
    if (build.empty())
        build = source;
    if (results.runs.size() >= maxScannedEntries && std::none_of(results.runs.begin(), results.runs.end(), [&](const ScannedRuns& entry) {
            return entry.build == build && entry.program == program;
        }))
        return scanner.fail("more than " + std::to_string(maxScannedEntries) + " builds");
    ScannedRuns& entry = runsOf(results.runs, build, program);
    ++entry.runs;
    if (status && *status != 0)
        ++entry.failed;
    if (!fileMb.empty()) {
        const std::string joined = "," + entry.fileMb + ",";
        if (entry.fileMb.empty())
            entry.fileMb = fileMb;
        else if (joined.find("," + fileMb + ",") == std::string::npos && entry.fileMb.size() < 256)
            entry.fileMb += "," + fileMb;
    }
    return true;
}

bool readArray(Scanner& scanner, const std::function<bool()>& readElement)
{
    if (!scanner.expect('['))
        return false;
    if (scanner.closesAt(']'))
        return true;
    bool damaged = false;
    do {
        if (!readElement())
            return false;
    } while (scanner.another(']', damaged));
    return !damaged;
}

// The leaves of a value at path, depth levels down.
bool readFacts(Scanner& scanner, const std::string& path, int depth, bool inArray, std::vector<ScannedFact>& facts)
{
    if (depth > maxMachineDepth)
        return scanner.fail("\"machine\" nested deeper than " + std::to_string(maxMachineDepth) + " levels");
    const int c = scanner.nextNonSpace();
    const std::string prefix = path.empty() ? path : path + ".";
    if (c == '{') {
        scanner.advance();
        if (scanner.closesAt('}'))
            return true;
        std::string key;
        bool damaged = false;
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':') ||
                !readFacts(scanner, prefix + key, depth + 1, inArray, facts))
                return false;
        } while (scanner.another('}', damaged));
        return !damaged;
    }
    if (c == '[') {
        scanner.advance();
        if (scanner.closesAt(']'))
            return true;
        bool damaged = false;
        int index = 0;
        do {
            if (!readFacts(scanner, prefix + std::to_string(index++), depth + 1, true, facts))
                return false;
        } while (scanner.another(']', damaged));
        return !damaged;
    }
    if (facts.size() >= maxMachineFacts)
        return scanner.fail("\"machine\" holds more than " + std::to_string(maxMachineFacts) + " facts");
    ScannedFact fact;
    fact.path = path;
    fact.inArray = inArray;
    if (c == '"') {
        fact.isString = true;
        if (!scanner.readString(fact.value))
            return false;
    } else {
        if (!scanner.readWord(fact.value))
            return false;
        if (fact.value == "null")
            return true;
        if (fact.value != "true" && fact.value != "false") {
            if (!jsonNumberWord(fact.value, fact.number))
                return scanner.fail("'" + fact.value + "' is not a number");
            fact.isNumber = true;
        }
    }
    facts.push_back(std::move(fact));
    return true;
}

// Each build's name and flags; its other members are passed over.
bool readBuild(Scanner& scanner, std::vector<BuildFlags>& builds)
{
    if (builds.size() >= maxScannedEntries)
        return scanner.fail("more than " + std::to_string(maxScannedEntries) + " builds");
    if (!scanner.expect('{'))
        return false;
    BuildFlags entry;
    if (!scanner.closesAt('}')) {
        std::string key;
        bool damaged = false;
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':'))
                return false;
            const bool read = key == "build"      ? scanner.readScalarText(entry.build)
                              : key == "flags"    ? scanner.readScalarText(entry.flags)
                              : key == "compiler" ? scanner.readScalarText(entry.compiler)
                              : key == "path"     ? scanner.readScalarText(entry.path)
                                                  : scanner.skipValue();
            if (!read)
                return false;
        } while (scanner.another('}', damaged));
        if (damaged)
            return false;
    }
    builds.push_back(std::move(entry));
    return true;
}

}  // namespace

bool scanResultsFile(std::FILE* file, ScannedResults& results, std::string& problem)
{
    Scanner scanner(file);
    results = ScannedResults{};
    // A byte-order mark, as the other readers allow.
    if (scanner.peek() == 0xef) {
        const char mark[] = "\xef\xbb\xbf";
        for (int i = 0; i < 3; ++i) {
            if (scanner.peek() != static_cast<unsigned char>(mark[i])) {
                problem = "not a benchlog document";
                return false;
            }
            scanner.advance();
        }
    }
    if (scanner.nextNonSpace() != '{') {
        problem = !scanner.problem.empty() ? scanner.problem : scanner.peek() < 0 ? "empty" : "not a benchlog document";
        return false;
    }
    scanner.advance();
    std::string key;
    std::string format;
    std::optional<double> version;
    bool damaged = false;
    bool read = true;
    if (!scanner.closesAt('}')) {
        do {
            if (!scanner.readString(key, 256) || !scanner.expect(':')) {
                read = false;
                break;
            }
            if (key == "format")
                read = scanner.readScalarText(format);
            else if (key == "version")
                read = scanner.readNumber(version);
            else if (key == "generator")
                read = scanner.readScalarText(results.generator);
            else if (key == "interrupted") {
                std::string word;
                read = scanner.readScalarText(word);
                results.interrupted = word == "true";
            } else if (key == "machine") {
                results.machine.clear();
                read = readFacts(scanner, "", 0, false, results.machine);
            } else if (key == "builds") {
                results.builds.clear();
                read = readArray(scanner, [&] { return readBuild(scanner, results.builds); });
            }
            else if (key == "statistics") {
                results.hasStatistics = true;
                read = readArray(scanner, [&] {
                    if (results.statistics.size() >= maxScannedEntries)
                        return scanner.fail("more than " + std::to_string(maxScannedEntries) + " statistics");
                    results.statistics.emplace_back();
                    return readStatistic(scanner, results.statistics.back());
                });
            } else if (key == "runs")
                read = readArray(scanner, [&] { return readRun(scanner, results); });
            else
                read = scanner.skipValue();
            if (!read)
                break;
        } while (scanner.another('}', damaged));
    }
    if (!read || damaged) {
        problem = scanner.problem.empty() ? "damaged" : scanner.problem;
        return false;
    }
    if (scanner.nextNonSpace() >= 0) {
        problem = "more after the document's end";
        return false;
    }
    if (format != documentFormatName) {
        problem = "not a benchlog document";
        return false;
    }
    if (!version || *version != documentFormatVersion) {
        problem = "a benchlog document of another version";
        return false;
    }
    if (!results.hasStatistics) {
        problem = "holds no statistics: not a results file of benchlog run";
        return false;
    }
    return true;
}

std::vector<ScannedFile> scanResultsFiles(const std::vector<std::string>& paths, unsigned threads)
{
    std::vector<ScannedFile> files(paths.size());
    std::atomic<std::size_t> next{0};
    const auto scanOne = [&](std::size_t i) {
        ScannedFile& file = files[i];
        file.path = paths[i];
        const bool standardInput = paths[i] == "-";
        std::FILE* stream = standardInput ? stdin : std::fopen(paths[i].c_str(), "rb");
        if (stream == nullptr) {
            file.problem = std::strerror(errno);
            return;
        }
        try {
            file.read = scanResultsFile(stream, file.results, file.problem);
        } catch (const std::bad_alloc&) {
            file.read = false;
            file.problem = "out of memory";
        }
        if (!standardInput)
            std::fclose(stream);
        if (!file.read)
            file.results = ScannedResults{};
    };
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            try {
                scanOne(i);
            } catch (const std::bad_alloc&) {
                files[i].read = false;
                files[i].problem = "out of memory";
                files[i].results = ScannedResults{};
            }
        }
    };
    // A thread the system will not give (a cap on address space or processes) leaves its share
    // to the threads there are; the calling thread alone reads every file if need be.
    const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(paths.size())));
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < count; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
    return files;
}
