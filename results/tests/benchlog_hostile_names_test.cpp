// Every command of the built benchlog, given a name full of ESC, CR, LF and bytes that are not
// UTF-8 in every place a name can come from (an argument, a file name, a document's members, a
// child's output): no raw control byte reaches standard output or standard error, what is
// written is valid UTF-8, and no line the name holds can pass for a line of benchlog's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "results/tests/report_samples.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

namespace {

// ESC sequences that clear the screen and set the window title, a bell, CR LF and a forged line
// after it, a Latin-1 letter and a byte that is never UTF-8.
const std::string hostile = "ev\x1b[2Jil\x1b]0;owned\x07\r\nforged \xe9\xff";

std::string benchlogIn(const std::string& folder)
{
    return folder + "/benchlog";
}

// What is wrong with text as a terminal would take it, or "" when nothing is.
std::string terminalFault(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f)
            return "raw control byte " + std::to_string(byte) + " at " + std::to_string(at);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        // UTF-8 by its lead byte: 110xxxxx, 1110xxxx, 11110xxx, then 10xxxxxx continuations.
        const std::size_t length = byte >= 0xf0 && byte <= 0xf4 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
        if (length == 0 || byte > 0xf4 || at + length > text.size())
            return "a byte that is not UTF-8 at " + std::to_string(at);
        for (std::size_t next = 1; next < length; ++next)
            if ((static_cast<unsigned char>(text[at + next]) & 0xc0) != 0x80)
                return "a byte that is not UTF-8 at " + std::to_string(at);
        if (byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0)
            return "a C1 control at " + std::to_string(at);
        at += length;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("forged"))
            return "a forged line: " + line;
    return "";
}

// A benchlog document of six orvane runs whose every name is hostile: DEL and the C1 control CSI
// (U+009B, which some terminals take for ESC [) as well.
std::string hostileDocument()
{
    nlohmann::json runs = nlohmann::json::array();
    for (int block = 1; block <= 6; ++block)
        runs.push_back({{"program", "orvane"}, {"source", "\x1b[2J\r\nforged"}, {"block", block}, {"line", 1},
                        {"drive", "\x1b"}, {"build", "orvane\r\nforged row\x1b[31m\x7f"},
                        {"figures", {{{"figure", "seq\x1b[2J\nforged\xc2\x9b" "2J"}, {"printed", "0.50"}, {"unit", "s\r\nforged\x7f"}}}}});
    return nlohmann::json{{"format", "benchlog"}, {"version", 1}, {"runs", runs}}.dump() + "\n";
}

TEST(HostileNames, NoRawControlByteReachesATerminal)
{
    TestDirectory directory;
    const std::string folder = directory.path + "/" + hostile;
    std::filesystem::create_directory(folder);
    // A log named with it and whose drive letter is an ESC, a file that holds no block, a document.
    const std::string log = folder + "/" + hostile + ".log";
    std::string block = sampleLogBlock();
    block.replace(block.find("drive D"), 7, "drive \x1b");
    std::string blocks;
    for (int copy = 0; copy < 6; ++copy)
        blocks += block;
    writeWholeFile(log, blocks);
    const std::string banner = folder + "/banner " + hostile;
    writeWholeFile(banner, "ORVANE Version 2.00.06 BETA\n");
    const std::string document = folder + "/names.json";
    writeWholeFile(document, hostileDocument());

    // Stand-ins for the two programs beside a copy of benchlog: orvane reports with an ESC as its
    // drive and writes the name on its standard error; veskar fails with it.
    const std::string installed = directory.path + "/bin";
    std::filesystem::create_directories(installed);
    std::filesystem::create_directories(directory.path + "/drives/d");
    std::filesystem::copy_file(std::string(programDirectory) + "/benchlog", benchlogIn(installed));
    writeWholeFile(installed + "/block.txt", block);
    writeWholeFile(installed + "/orvane", "#!/bin/sh\ncat \"$(dirname \"$0\")/block.txt\"\nprintf 'ev\\033[2J\\r\\nforged\\n' >&2\n");
    writeWholeFile(installed + "/veskar",
                   "#!/bin/sh\nprintf 'bad\\033]0;title\\007\\r\\nforged \\351\\377\\n' >&2\nexit 3\n");
    for (const char* program : {"orvane", "veskar"})
        std::filesystem::permissions(installed + "/" + program, std::filesystem::perms::owner_all);

    const std::string chart = directory.path + "/chart.svg";
    const std::vector<std::vector<std::string>> commands = {
        {"csv", log},
        {"json", log},
        {"csv", document},
        {"json", document},
        {"csv", folder + "/missing " + hostile},
        {"csv", log, banner},
        {"compare", document, document},
        {"compare", "--wide", document, document},
        {"compare", "--json", document, document},
        {"compare", log, log},
        {"compare", "--base-build", hostile, document, document},
        {"compare", "--alpha", hostile, log, log},
        {"compare", log, log, hostile},
        {hostile},
        {"csv", "--" + hostile, log},
        {"plot", log, "-o", folder + "/missing/" + hostile + ".svg"},
        {"plot", banner, "-o", chart},
        {"plot", log, document, "--title", hostile, "-o", chart},
        {"plot", log, "-o", log},
        {"run", "--programs", "orvane,veskar", "--repeat", "1", "--size", "1", "-o", directory.path + "/results.json"},
        {"run", "--repeat", hostile},
    };
    for (const std::vector<std::string>& arguments : commands) {
        RunOptions options;
        options.arguments = arguments;
        options.environment = {{"ORVANE_DRIVES", directory.path + "/drives"}};
        const ProgramRun result = runProgram(benchlogIn(installed), options);
        const std::string row = nlohmann::json(arguments).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        EXPECT_GE(result.exitStatus, 0) << row << ": " << describeEnding(result);
        EXPECT_EQ(terminalFault(result.standardOutput), "") << row << ": standard output";
        EXPECT_EQ(terminalFault(result.standardError), "") << row << ": standard error\n" << result.standardError;
    }
    // The results file holds the child's names as documents hold any text: as UTF-8.
    const nlohmann::json results = nlohmann::json::parse(readWholeFile(directory.path + "/results.json"), nullptr, false);
    ASSERT_TRUE(results.is_object());
    EXPECT_EQ(results["runs"][0]["drive"], "\x1b");
}

}  // namespace
