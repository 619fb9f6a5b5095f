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

}  // namespace

void settleAttempt(RunAttempt& attempt, const std::string& program, const std::string& buildName)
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

    std::string message = trimmed(ending.standardError);
    if (message.empty())
        message = lastLine(ending.standardOutput);
    if (ending.signalNumber != 0) {
        attempt.failure = "ended by signal " + std::to_string(ending.signalNumber);
    } else if (ending.exitStatus != 0) {
        attempt.failure = "exit status " + std::to_string(ending.exitStatus) + (message.empty() ? "" : ": " + message);
    } else if (records.size() != 1 || records.front().program != program) {
        attempt.failure = "no report of " + program + " in its output" + (damage.empty() ? "" : " (" + damage + ")") +
                          (message.empty() ? "" : ": " + message);
    } else {
        attempt.record = records.front();
        attempt.record->source = buildName;
    }
}
