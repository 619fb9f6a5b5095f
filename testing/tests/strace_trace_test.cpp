// The strace parser both traced end-to-end tests rest on: a misread line there would make an
// audit pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include "testing/strace_trace.h"

namespace {

struct LineCase {
    const char* line;
    const char* name;
    std::vector<std::string> arguments;
    const char* result;
};

const LineCase lineCases[] = {
    {"12345 write(3, \"\"..., 512) = 512", "write", {"3", "\"\"...", "512"}, "512"},
    {"pread64(3, \"\"..., 16384, 49152) = 16384", "pread64", {"3", "\"\"...", "16384", "49152"}, "16384"},
    // A comma and blank inside a string, a flag set and a structure stay one argument each.
    {"write(1, \"a, b\\\"c, d\", 10) = 10", "write", {"1", "\"a, b\\\"c, d\"", "10"}, "10"},
    {"openat(AT_FDCWD, \"/d/ORVANE.$$$\", O_RDWR|O_CREAT|O_TRUNC|O_NOFOLLOW, 0666) = 3",
     "openat",
     {"AT_FDCWD", "\"/d/ORVANE.$$$\"", "O_RDWR|O_CREAT|O_TRUNC|O_NOFOLLOW", "0666"},
     "3"},
    {"fstat(3, {st_mode=S_IFREG|0644, st_size=0, ...}) = 0", "fstat", {"3", "{st_mode=S_IFREG|0644, st_size=0, ...}"}, "0"},
    {"77 unlink(\"/d/x\") = -1 ENOENT (No such file or directory)", "unlink", {"\"/d/x\""}, "-1"},
    {"getpid() = 77", "getpid", {}, "77"},
    {"close(3)                                = 0", "close", {"3"}, "0"},  // padded to a column
    {"write(1, \"x) = 2\", 6) = 6", "write", {"1", "\"x) = 2\"", "6"}, "6"},
    // Lines that are no complete call.
    {"+++ exited with 0 +++", "", {}, ""},
    {"77 --- SIGCHLD {si_signo=SIGCHLD} ---", "", {}, ""},
    {"77 read(0,  <unfinished ...>", "", {}, ""},
};

TEST(StraceTrace, EachLineIsOneCallWithItsArgumentsAndResult)
{
    std::string trace;
    for (const LineCase& row : lineCases)
        trace += std::string(row.line) + "\n\n";  // empty lines are no calls
    const std::vector<TracedCall> calls = parseTrace(trace);
    ASSERT_EQ(calls.size(), std::size(lineCases));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const LineCase& row = lineCases[i];
        EXPECT_EQ(calls[i].line, row.line);
        EXPECT_EQ(calls[i].name, row.name) << row.line;
        EXPECT_EQ(calls[i].arguments, row.arguments) << row.line;
        EXPECT_EQ(calls[i].result, row.result) << row.line;
    }
}

struct StringCase {
    const char* argument;
    bool complete;
    std::string bytes;
};

const StringCase stringCases[] = {
    {"\"ab\\n\"", true, "ab\n"},
    {"\"\\x0a\\x56\\x45\\x53\\x4b\"", true, "\nVESK"},  // strace -xx
    {"\"\\t\\r\\\"\\\\\"", true, "\t\r\"\\"},
    {"\"a\\0b\\33[\"", true, std::string("a\0b\033[", 5)},
    {"\"\"", true, ""},
    {"\"abc\"...", false, ""},  // cut short by -s
    {"\"\\x4\"", false, ""},
    {"0x7ffc1234", false, ""},
    {"\"", false, ""},
};

TEST(StraceTrace, StringArgumentsDecodeToTheirBytes)
{
    for (const StringCase& row : stringCases) {
        std::string bytes;
        EXPECT_EQ(decodeTracedString(row.argument, bytes), row.complete) << row.argument;
        if (row.complete) {
            EXPECT_EQ(bytes, row.bytes) << row.argument;
        }
    }
}

}  // namespace
