// After the first pass (document_header.h) has judged the document's own members, it is parsed
// by events, and only a run being read is ever built as a value: the events of the runs array
// build one run object at a time, of the members the reader looks at only, which is read and
// dropped before the next begins. Everything else of the document is passed over as it goes by.
// The bytes come through a stream buffer that refuses to deliver more than maxRunText past the
// start of the run (or top-level member) being read, since the parser keeps a whole string or
// number in memory; and a run is held to maxRunValues values, each of which costs far more
// memory than its text.
#include "results/report/document_reader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

#include "platform/binary_streams.h"
#include "results/report/document_header.h"
#include "results/report/document_members.h"
#include "results/report/figure_catalogue.h"
#include "results/report/printed_number.h"

namespace {

using json = JsonValue;

constexpr int maxDepth = 32;

// The start of the document from memory, then the rest from the file, a chunk at a time.
class DocumentSource : public std::streambuf {
public:
    DocumentSource(std::string_view start, std::FILE* rest) : start_(start), rest_(rest), chunk_(64 * 1024) {}

    long long position() const { return before_ + (gptr() - eback()); }
    // The bytes from here on count towards the limit.
    void mark() { mark_ = position(); }
    bool overLimit() const { return overLimit_; }
    bool readFailed() const { return readFailed_; }

protected:
    int_type underflow() override
    {
        before_ += egptr() - eback();
        if (before_ - mark_ > maxRunText) {
            overLimit_ = true;
            return traits_type::eof();
        }
        if (!startGiven_) {
            startGiven_ = true;
            if (!start_.empty()) {
                char* begin = const_cast<char*>(start_.data());  // only ever read
                setg(begin, begin, begin + start_.size());
                return traits_type::to_int_type(*gptr());
            }
        }
        if (rest_ == nullptr)
            return traits_type::eof();
        const std::size_t got = std::fread(chunk_.data(), 1, chunk_.size(), rest_);
        if (got == 0) {
            readFailed_ = std::ferror(rest_) != 0;
            return traits_type::eof();
        }
        setg(chunk_.data(), chunk_.data(), chunk_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string_view start_;
    std::FILE* rest_;
    std::vector<char> chunk_;
    bool startGiven_ = false;
    long long before_ = 0;  // bytes delivered before the current chunk
    long long mark_ = 0;
    bool overLimit_ = false;
    bool readFailed_ = false;
};

bool optionalText(const json& object, const char* key, std::string& target, std::string& problem)
{
    const auto found = object.find(key);
    target.clear();
    if (found == object.end() || found->is_null())
        return true;
    if (found->is_string()) {
        target = found->get<std::string>();
        return true;
    }
    problem = std::string("\"") + key + "\" is not text";
    return false;
}

bool requiredText(const json& object, const char* key, std::string& target, std::string& problem)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        problem = std::string("\"") + key + "\" is missing or not text";
        return false;
    }
    target = found->get<std::string>();
    return true;
}

// A whole number the writers print (a file size in MB, a record size), from a JSON number or a
// text of digits, in one spelling: "01" and 1 both read as "1", as they do in a report.
bool optionalWholeNumber(const json& object, const char* key, std::string& target, std::string& problem)
{
    const auto found = object.find(key);
    target.clear();
    if (found == object.end() || found->is_null())
        return true;
    if (found->is_number_unsigned() && found->get<std::uint64_t>() <= LLONG_MAX) {
        target = std::to_string(found->get<std::uint64_t>());
        return true;
    }
    if (found->is_string()) {
        // Within a long long, as the writers' %d and %li print it and the JSON writer keeps it.
        const std::string& text = found->get_ref<const std::string&>();
        long long value = 0;
        const char* end = text.data() + text.size();
        const auto read = std::from_chars(text.data(), end, value);
        const PrintedNumber number = printedNumber(text);
        if (number.isNumber && number.decimals < 0 && text.front() != '-' && read.ec == std::errc() && read.ptr == end) {
            target = std::to_string(value);
            return true;
        }
    }
    problem = std::string("\"") + key + "\" is not a whole number from 0 to " + std::to_string(LLONG_MAX);
    return false;
}

bool countField(const json& object, const char* key, long long& target, std::string& problem)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_unsigned() || found->get<std::uint64_t>() > LLONG_MAX) {
        problem = std::string("\"") + key + "\" is missing or not a whole number from 0 to " +
                  std::to_string(LLONG_MAX);
        return false;
    }
    target = found->get<long long>();
    return true;
}

// The text a writer would have printed for value: the decimals of the figure's own conversion,
// or for a figure no program of ours prints, the shortest text that reads back as value.
std::string printedText(const Figure& figure, double value)
{
    char text[400];
    if (figure.kind != nullptr) {
        std::snprintf(text, sizeof text, "%.*f", figure.kind->decimals, value);
        return text;
    }
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

std::optional<Figure> figureFromJson(const json& object, std::optional<Program> program, std::string& problem)
{
    if (!object.is_object()) {
        problem = "a figure is not an object";
        return std::nullopt;
    }
    Figure figure;
    if (!requiredText(object, member::figure, figure.name, problem) || !requiredText(object, member::unit, figure.unit, problem) ||
        !optionalWholeNumber(object, member::recordSize, figure.recordSize, problem))
        return std::nullopt;
    figure.kind = catalogueKindOf(program, figure);
    const auto printed = object.find(member::printed);
    const auto value = object.find(member::value);
    if (printed != object.end() && printed->is_string()) {
        figure.printed = printed->get<std::string>();
        const PrintedNumber number = printedNumber(figure.printed);
        if (figure.printed == "n/a")
            figure.printed.clear();
        else if (!number.isNumber) {
            problem = "figure " + figure.name + ": \"printed\" is not a number";
            return std::nullopt;
        } else if (!number.withinDouble) {
            // No program of ours prints one; as a value it would be infinite.
            problem = "figure " + figure.name + ": \"printed\" is beyond the range of a double";
            return std::nullopt;
        }
    } else if (value != object.end() && value->is_number()) {
        figure.printed = printedText(figure, value->get<double>());
    } else if (value == object.end() || !value->is_null()) {
        problem = "figure " + figure.name + ": \"value\" is missing or not a number";
        return std::nullopt;
    }
    return figure;
}

bool isFailedRun(const json& object)
{
    const auto status = object.find(member::status);
    if (status == object.end() || status->is_null())
        return false;
    return !(status->is_number() && status->get<double>() == 0.0);
}

// The keys runFromJson and the reader look at in a run; any other member of a run is passed over
// without being built, whatever it holds. (A figure is a few values; what it holds beyond them
// is bounded by maxRunValues, and asking this of its every key would cost reading speed.)
bool isRunKey(std::string_view key)
{
    using namespace member;
    for (const std::string_view runKey : {line, drive, build, block, source, status, program, started, fileMb, figures, repetition})
        if (key == runKey)
            return true;
    return false;
}



// The events of the parser: the document's own keys are looked at, one run at a time is built.
class DocumentEvents : public nlohmann::json_sax<json> {
public:
    DocumentEvents(DocumentSource& source, const RunSink& takeRun, const RunDamageSink& reportDamage,
                   bool untilFirstRun, const MemberSink& takeMember, bool formatJudged)
        : source_(source), takeRun_(takeRun), reportDamage_(reportDamage), takeMember_(takeMember),
          untilFirstRun_(untilFirstRun), formatJudged_(formatJudged)
    {
    }

    DocumentOutcome outcome;
    bool inRuns = false;       // the runs array has begun
    bool formatSeen = false;
    bool versionSeen = false;
    bool stoppedByUs = false;  // parsing was stopped since it is not a document to read
    bool stoppedEarly = false; // parsing was stopped after the first run, as asked

    bool null() override { return value(json(nullptr)); }
    bool boolean(bool v) override { return value(json(v)); }
    bool number_integer(number_integer_t v) override { return value(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
    bool string(string_t& v) override { return value(json(std::move(v))); }
    bool binary(binary_t&) override { return true; }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override
    {
        if (skipDepth_ > 0)
            return true;
        if (!building_.empty()) {
            skipNext_ = building_.size() == 1 && !buildingMember_ && !isRunKey(name);
            key_ = std::move(name);
            return true;
        }
        if (depth_ == 1) {
            topKey_ = std::move(name);
            source_.mark();
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        // Without the library's own "[json.exception.parse_error.101] " in front.
        const std::string_view what = error.what();
        const std::size_t tagEnd = what.starts_with("[") ? what.find("] ") : std::string_view::npos;
        parseError_ = std::string(tagEnd == std::string_view::npos ? what : what.substr(tagEnd + 2));
        return false;
    }

    std::string parseError_;

private:
    bool stop(std::string problem)
    {
        outcome.problem = std::move(problem);
        stoppedByUs = true;
        return false;
    }

    // Whether the value that begins now is passed over: inside one, or one not wanted.
    bool passedOver()
    {
        if (skipDepth_ > 0)
            return true;
        if (!skipNext_)
            return false;
        skipNext_ = false;
        return true;
    }

    // A value outside any run being built: the document's own members, or a run that is none.
    bool value(json&& item)
    {
        if (passedOver())
            return true;
        if (!building_.empty())
            return add(std::move(item));
        if (depth_ == 0)
            return stop(notABenchlogDocument);
        if (depth_ == 1)
            return topValue(item);
        if (depth_ == 2 && topKey_ == member::runs && inRuns)
            return takeRun(item);
        return true;
    }

    bool topValue(const json& item)
    {
        if (topKey_ == member::format) {
            if (item != documentFormatName)
                return stop(notABenchlogDocument);
            formatSeen = true;
        } else if (topKey_ == member::version) {
            if (!item.is_number_unsigned() || item.get<std::uint64_t>() != documentFormatVersion)
                return stop(otherDocumentVersion);
            versionSeen = true;
        } else if (topKey_ == member::runs) {
            return stop(documentWithoutRuns);
        } else if (wantsMember()) {
            takeMember_.take(topKey_, item);
        }
        return true;
    }

    bool wantsMember() const
    {
        return takeMember_.take && std::find(takeMember_.keys.begin(), takeMember_.keys.end(), topKey_) != takeMember_.keys.end();
    }

    bool open(json&& container)
    {
        // Ours nest five deep; each level costs the parser and the run being built memory.
        if (depth_ >= maxDepth) {
            parseError_ = "nested deeper than " + std::to_string(maxDepth) + " levels";
            return false;
        }
        if (passedOver()) {
            ++depth_;
            if (skipDepth_ == 0)
                skipDepth_ = depth_;
            return true;
        }
        if (!building_.empty()) {
            if (!countValue()) {
                ++depth_;
                return true;
            }
            json& added = addValue(std::move(container));
            building_.push_back(&added);
            ++depth_;
            return true;
        }
        ++depth_;
        if (depth_ == 1) {
            if (!container.is_object())
                return stop(notABenchlogDocument);
            return true;
        }
        if (depth_ == 2 && topKey_ == member::runs) {
            if (!container.is_array())
                return stop(documentWithoutRuns);
            // Written by us, "format" comes first; where the first pass could not look ahead
            // for it, a run cannot wait in memory for it.
            if (!formatSeen && !formatJudged_)
                return stop("not a benchlog document (no \"format\": \"benchlog\" before its \"runs\")");
            inRuns = true;
            return true;
        }
        if (depth_ == 3 && topKey_ == member::runs) {
            source_.mark();
            beginItem(std::move(container), false);
        }
        if (depth_ == 2 && topKey_ != member::runs) {
            if (wantsMember())
                beginItem(std::move(container), true);
            else
                skipDepth_ = depth_;
        }
        return true;
    }

    void beginItem(json&& container, bool member)
    {
        buildingMember_ = member;
        itemDepth_ = depth_;
        values_ = 0;
        if (member) {
            member_ = std::move(container);
            building_.push_back(&member_);
        } else {
            run_ = std::move(container);
            building_.push_back(&run_);
        }
    }

    // Each value built costs memory well beyond its bytes ({} is 3 bytes of text, a hundred of
    // memory), so an item is held to a number of values as well as to a number of bytes. Past
    // it, the rest of the item is passed over and the item is given up.
    bool countValue()
    {
        if (++values_ <= maxRunValues)
            return true;
        building_.clear();
        run_ = json();
        member_ = json();
        overflowed_ = true;
        skipDepth_ = itemDepth_;
        return false;
    }

    bool close()
    {
        --depth_;
        if (skipDepth_ > 0) {
            if (depth_ >= skipDepth_)
                return true;
            skipDepth_ = 0;
            return overflowed_ ? giveUpItem() : true;
        }
        if (building_.empty())
            return true;
        building_.pop_back();
        if (!building_.empty())
            return true;
        if (buildingMember_) {
            buildingMember_ = false;
            takeMember_.take(topKey_, member_);
            member_ = json();
            return true;
        }
        const bool kept = takeRun(run_);
        run_ = json();
        source_.mark();
        return kept;
    }

    bool giveUpItem()
    {
        overflowed_ = false;
        if (buildingMember_) {
            buildingMember_ = false;  // a member too large to keep is passed over, as an unknown one
            return true;
        }
        const long long index = ++outcome.runs;
        ++outcome.damaged;
        reportDamage_(index, "more than " + std::to_string(maxRunValues) + " values in one run");
        source_.mark();
        return keepReading();
    }

    json& addValue(json&& item)
    {
        json& container = *building_.back();
        if (container.is_object())
            return container[key_] = std::move(item);
        container.push_back(std::move(item));
        return container.back();
    }

    bool add(json&& item)
    {
        if (countValue())
            addValue(std::move(item));
        return true;
    }

    bool takeRun(const json& object)
    {
        const long long index = ++outcome.runs;
        if (object.is_object() && isFailedRun(object)) {
            ++outcome.failed;
            return true;
        }
        std::string problem;
        std::optional<Report> run = runFromJson(object, problem);
        if (!run) {
            ++outcome.damaged;
            reportDamage_(index, problem);
            return keepReading();
        }
        // The runs of a results file are each a program's whole output, so each would be block
        // 1 of its build: numbered by their place in the file instead, repetitions are told apart.
        if (object.contains(member::repetition))
            run->block = index;
        takeRun_(*run);
        return keepReading();
    }

    bool keepReading()
    {
        stoppedEarly = untilFirstRun_;
        return !stoppedEarly;
    }

    DocumentSource& source_;
    const RunSink& takeRun_;
    const RunDamageSink& reportDamage_;
    const MemberSink& takeMember_;
    bool untilFirstRun_;
    bool formatJudged_;            // the first pass found "format": "benchlog", wherever it stands
    bool buildingMember_ = false;  // the item being built is member_, not run_
    int depth_ = 0;
    int itemDepth_ = 0;            // the depth of the run or member being built
    int skipDepth_ = 0;            // the depth of the value being passed over; 0 when none is
    bool skipNext_ = false;        // the next value in the item being built is passed over
    bool overflowed_ = false;      // the item being passed over was given up for its size
    long long values_ = 0;         // values built in the item
    std::string topKey_;
    std::string key_;
    json run_;                     // the run being built
    json member_;                  // the document's member beside "runs" being built
    std::vector<json*> building_;  // the run being built and the containers open in it
};

}  // namespace

std::optional<Report> runFromJson(const json& object, std::string& problem)
{
    if (!object.is_object()) {
        problem = "not an object";
        return std::nullopt;
    }
    Report run;
    if (!requiredText(object, member::program, run.program, problem) || !requiredText(object, member::source, run.source, problem) ||
        !optionalText(object, member::started, run.started, problem) || !optionalText(object, member::drive, run.drive, problem) ||
        !optionalWholeNumber(object, member::fileMb, run.fileMb, problem) || !optionalText(object, member::build, run.build, problem) ||
        !countField(object, member::block, run.block, problem) ||
        !countField(object, member::line, run.line, problem))
        return std::nullopt;
    run.known = programNamed(run.program);
    const auto figures = object.find(member::figures);
    if (figures == object.end() || !figures->is_array()) {
        problem = "\"figures\" is missing or not an array";
        return std::nullopt;
    }
    for (const json& item : *figures) {
        std::optional<Figure> figure = figureFromJson(item, run.known, problem);
        if (!figure)
            return std::nullopt;
        run.figures.push_back(std::move(*figure));
    }
    return run;
}

namespace {

std::string mebibytesOfRunText()
{
    return std::to_string(maxRunText / 1048576);
}

// Why a document that broke off before its runs began is none to read.
std::string unparsedDocumentProblem(const DocumentSource& source, const std::string& parseError)
{
    if (source.readFailed())
        return documentUnreadable;
    if (parseError.starts_with("nested"))
        return "not a benchlog document (" + parseError + ")";
    if (source.overLimit())
        return "not a benchlog document (more than " + mebibytesOfRunText() + " MiB in one member)";
    return "not valid JSON";
}

// What is lost where a document breaks off among its runs; those read before stand.
std::string brokenRunsDamage(const DocumentSource& source, long long runsRead, const std::string& parseError)
{
    if (source.readFailed())
        return documentUnreadable;
    if (source.overLimit())
        return "more than " + mebibytesOfRunText() + " MiB in one run; the rest of the document is not read";
    if (runsRead == 0)
        return "the document breaks off in its runs: " + parseError;
    return "the document breaks off after run " + std::to_string(runsRead) + ": " + parseError;
}

// The parse itself, of a document whose own members the first pass found sound.
DocumentOutcome readJudgedDocument(std::string_view start, std::FILE* rest, const RunSink& takeRun,
                             const RunDamageSink& reportDamage, bool untilFirstRun, const MemberSink& takeMember, bool formatJudged)
{
    DocumentSource source(start, rest);
    std::istream stream(&source);
    DocumentEvents events(source, takeRun, reportDamage, untilFirstRun, takeMember, formatJudged);
    const bool parsed = json::sax_parse(stream, &events);
    DocumentOutcome outcome = std::move(events.outcome);
    if (events.stoppedEarly) {
        outcome.isDocument = true;
        return outcome;
    }
    if (events.stoppedByUs)
        return outcome;  // not a document this benchlog reads; problem says why
    if (!parsed && !events.inRuns) {
        outcome.problem = unparsedDocumentProblem(source, events.parseError_);
        return outcome;
    }
    if (parsed && !events.formatSeen) {
        outcome.problem = notABenchlogDocument;
        return outcome;
    }
    if (parsed && !events.inRuns) {
        outcome.problem = documentWithoutRuns;
        return outcome;
    }
    if (parsed && !events.versionSeen) {
        outcome.problem = otherDocumentVersion;
        return outcome;
    }
    outcome.isDocument = true;
    if (!parsed) {
        // The runs before the fault were read; the rest of the document is lost, as the rest
        // of a block cut short is.
        ++outcome.damaged;
        reportDamage(0, brokenRunsDamage(source, outcome.runs, events.parseError_));
    }
    return outcome;
}

constexpr std::size_t headerChunk = 256 * 1024;

// The first pass: the start and the rest of the document through the header scan. A file on a
// disk is read and then put back where it was; anything else (a pipe, standard input from one)
// is copied to a temporary file as it goes by, and that is read in its place. False when the
// rest cannot be read or copied, with problem saying why; spooled is the copy, or null where
// none was made.
bool judgeHeader(std::string_view start, std::FILE* rest, HeaderScan& scan, std::FILE*& spooled,
                 std::string& problem)
{
    scanHeader(scan, start);
    spooled = nullptr;
    if (rest == nullptr)
        return true;
    std::fpos_t at{};
    const bool again = canReadAgain(rest) && std::fgetpos(rest, &at) == 0;
    if (!again) {
        spooled = temporaryStream();
        if (spooled == nullptr)
            return true;  // read in one pass: a header member after the runs is told only there
    }
    std::vector<char> chunk(headerChunk);
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), rest);
        if (got == 0)
            break;
        scanHeader(scan, std::string_view(chunk.data(), got));
        if (spooled != nullptr && std::fwrite(chunk.data(), 1, got, spooled) != got) {
            problem = std::string("cannot be held in a temporary file to be read: ") + std::strerror(errno);
            return false;
        }
    }
    problem = documentUnreadable;
    if (std::ferror(rest) != 0)
        return false;
    if (spooled != nullptr)
        return std::fflush(spooled) == 0 && std::fseek(spooled, 0, SEEK_SET) == 0;
    return std::fsetpos(rest, &at) == 0;
}

}  // namespace

DocumentOutcome readDocument(std::string_view start, std::FILE* rest, const RunSink& takeRun,
                             const RunDamageSink& reportDamage, bool untilFirstRun, const MemberSink& takeMember)
{
    HeaderScan scan;
    std::FILE* spooled = nullptr;
    std::string unread;
    const bool judged = judgeHeader(start, rest, scan, spooled, unread);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> spool(spooled, [](std::FILE* file) {
        return file != nullptr ? std::fclose(file) : 0;
    });
    DocumentOutcome outcome;
    if (!judged) {
        outcome.problem = unread;
        return outcome;
    }
    outcome.problem = headerProblem(scan);
    if (!outcome.problem.empty())
        return outcome;
    if (spooled != nullptr)
        rest = spooled;
    return readJudgedDocument(start, rest, takeRun, reportDamage, untilFirstRun, takeMember, scan.formatSeen);
}
