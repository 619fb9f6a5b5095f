// A child's output becomes a Report through the same parser that reads logs; anything else is
// a failure with the program's own message.
#include "results/run/attempt.h"

#include "results/report/text_reader.h"

namespace {

std::string trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// orvane prints its errors on standard output, after its banner and progress lines: the last
// line that is not blank is the message.
std::string lastLine(const std::string& text)
{
    const std::string body = trimmed(text);
    const std::size_t lineStart = body.find_last_of('\n');
    return trimmed(lineStart == std::string::npos ? body : body.substr(lineStart + 1));
}

// A stream with its cut said where it is, so the stored message tells how much is missing.
std::string withCutSaid(const std::string& text, long long bytesCut, const char* stream)
{
    if (bytesCut == 0 || text.size() < keptOutputBytes)
        return text;
    return text.substr(0, keptOutputBytes) + "\n[... " + std::to_string(bytesCut) + " bytes of its " + stream +
           " left out ...]\n" + text.substr(keptOutputBytes);
}

// Why the output is no report of the program: none in it, more than one, or another program's.
std::string noReportReason(const std::vector<Report>& records, Program expected, const std::string& damage)
{
    const std::string program(programName(expected));
    if (records.size() > 1)
        return std::to_string(records.size()) + " reports in its output, where one of " + program + " was expected";
    if (records.size() == 1)
        return "a report of " + records.front().program + " in its output, where one of " + program + " was expected";
    return "no report of " + program + " in its output" + (damage.empty() ? "" : " (" + damage + ")");
}

}  // namespace

void settleAttempt(RunAttempt& attempt, Program program, const std::string& buildName)
{
    const ChildEnding& ending = attempt.ending;
    if (!ending.started) {
        attempt.failure = "could not start: " + ending.startError;
        return;
    }
    std::vector<Report> records;
    std::string damage;
    ReportParser parser;
    startParsing(parser, buildName,
                 {[&](const Report& run) { records.push_back(run); },
                  [&](long long line, const std::string& what) {
                      damage = "output line " + std::to_string(line) + ": " + what;
                  }});
    parseText(parser, ending.standardOutput);

    std::string message = trimmed(withCutSaid(ending.standardError, ending.standardErrorCut, "standard error"));
    // The last line of an output that holds reports is a report's, no message.
    if (message.empty() && records.empty())
        message = lastLine(ending.standardOutput);
    if (ending.signalNumber != 0) {
        attempt.failure = "ended by signal " + std::to_string(ending.signalNumber);
    } else if (ending.exitStatus != 0) {
        attempt.failure = "exit status " + std::to_string(ending.exitStatus) + (message.empty() ? "" : ": " + message);
    } else if (records.size() != 1 || records.front().known != program) {
        attempt.failure = noReportReason(records, program, damage) + (message.empty() ? "" : ": " + message);
    } else {
        attempt.record = records.front();
        attempt.record->build = buildName;
    }
}
