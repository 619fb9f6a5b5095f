// benchlog fleet end to end: results files of one real benchlog run of orvane, copied as the
// files of many nodes with their host and scheduler facts, one of them slowed and mounted
// differently; the exit statuses, the three outputs, reference bands, hostile names and files,
// outputs that must not replace an input, and the chart as headless Chromium draws it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "results/report/document_reader.h"
#include "testing/chart_screenshot.h"
#include "testing/png_image.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"
#include "testing/xml_document.h"

namespace {

std::string programIn(const char* name)
{
    return std::string(programDirectory) + "/" + name;
}

// Neither the exit status nor a failure to start is judged here: each caller checks the status it
// expects, since many of the tests want a refusal.
ProgramRun fleet(std::vector<std::string> arguments)
{
    RunOptions options;
    options.arguments = {"fleet"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return runProgram(programIn("benchlog"), options);
}

// One real results file, made once for every test here.
class FleetCommand : public ::testing::Test {
protected:
    // The ASSERT leaves this function early when benchlog fails, so real is set only after a run
    // that ended with status 0. The five repeats are the raw material of every estimate that the
    // tests later scale.
    static void SetUpTestSuite()
    {
        base = new TestDirectory;
        // The folder d is the drive orvane writes on. It lies under the folder that ORVANE_DRIVES
        // names and has to exist before the run starts.
        std::filesystem::create_directory(base->path + "/d");
        RunOptions options;
        options.arguments = {"run", "--programs", "orvane", "--size", "1", "--repeat", "5", "-o", base->path + "/real.json"};
        options.environment = {{"ORVANE_DRIVES", base->path}};
        const ProgramRun ran = runProgram(programIn("benchlog"), options);
        ASSERT_EQ(ran.exitStatus, 0) << describeEnding(ran) << ran.standardError;
        real = new JsonValue(JsonValue::parse(readWholeFile(base->path + "/real.json")));
    }
    static void TearDownTestSuite()
    {
        // Both pointers start as null, and deleting null does nothing, so this also holds when the
        // set-up stopped halfway.
        delete real;
        delete base;
    }

    // A node's file: the real document under the node's name, its figures times factor.
    static std::string nodeFile(const std::string& folder, const std::string& node, double factor = 1.0,
                                const std::string& mountOptions = "rw,relatime", const std::string& processor = "")
    {
        // A copy, so that the facts and figures changed below never reach the shared document the
        // other tests start from.
        JsonValue document = *real;
        // Every node gets the same host name, so only the scheduler's node name can tell the files
        // apart.
        document["machine"]["host"] = "login";
        document["machine"]["scheduler"] = {{"system", "slurm"}, {"node", node}, {"job_id", "77"},
                                            {"cluster", "c"}, {"job_nodelist", "n[1-9]"}};
        document["machine"]["drive"]["mount_options"] = mountOptions;
        if (!processor.empty())
            document["machine"]["processor"] = processor;
        // Only the statistics are scaled; the figures inside the runs stay as measured. The
        // estimate and both ends of its interval move by the same factor, so with a positive
        // factor the low end stays the low end.
        for (JsonValue& entry : document["statistics"]) {
            // A slower node takes longer and has lower rates, so the two kinds move in opposite
            // directions: with a factor of 5, 0.004 s becomes 0.02 s, and 1000 KB/s becomes 200
            // KB/s.
            const bool rate = entry["unit"] != "s";
            for (const char* key : {"estimate", "ci_low", "ci_high"})
                if (entry.contains(key) && entry[key].is_number())
                    entry[key] = rate ? entry[key].get<double>() / factor : entry[key].get<double>() * factor;
        }
        // The file name comes from a hash of the node's name, so control bytes in a name never
        // reach the file system. The same node in the same folder gives the same path and
        // overwrites the earlier file, so two files for one node need two folders.
        const std::string path = folder + "/" + std::to_string(std::hash<std::string>{}(node) % 100000) + ".json";
        // The replace handler writes U+FFFD for bytes that are not UTF-8, where the default
        // handler would throw. A test that needs such a byte in the file must put it into the text
        // afterwards.
        writeWholeFile(path, document.dump(1, ' ', false, JsonValue::error_handler_t::replace));
        return path;
    }

    // Writes nodes n0, n1 and so on, in that order, so files[i] belongs to node n<i>. The slow one
    // also gets the mount options rw,sync, which gives its slowness a visible cause. A slowNode of
    // -1 matches no node, and the factor is then unused.
    static std::vector<std::string> fleetFiles(const std::string& folder, int nodes, int slowNode, double factor)
    {
        std::vector<std::string> files;
        for (int n = 0; n < nodes; ++n) {
            const std::string name = std::string("n").append(std::to_string(n));
            files.push_back(n == slowNode ? nodeFile(folder, name, factor, "rw,sync") : nodeFile(folder, name));
        }
        return files;
    }


    // A node whose every run failed: no statistics, no file size.
    static std::string deadFile(const std::string& folder, const std::string& node)
    {
        // Starts from the healthy file to keep the node's machine and scheduler facts, then writes
        // to a path of its own. The healthy file stays in the folder, but its path is not
        // returned.
        JsonValue document = JsonValue::parse(readWholeFile(nodeFile(folder, node)));
        for (JsonValue& run : document["runs"]) {
            run["status"] = 1;
            run["message"] = "exit status 1: ERROR OPENING TEST FILE...";
            run["figures"] = JsonValue::array();
            run.erase("file_mb");
        }
        document["statistics"] = JsonValue::array();
        const std::string path = folder + "/dead-" + node + ".json";
        writeWholeFile(path, document.dump());
        return path;
    }

    // A node's file changed by change, saved beside it.
    template <typename Change>
    static std::string changedFile(const std::string& folder, const std::string& node, Change change)
    {
        // The change works on a freshly parsed document that it receives by reference, so it may
        // erase or rewrite entries without touching real or the node's first file.
        JsonValue document = JsonValue::parse(readWholeFile(nodeFile(folder, node)));
        change(document);
        const std::string path = folder + "/changed-" + node + ".json";
        writeWholeFile(path, document.dump());
        return path;
    }

    // Shared by the whole suite: set once before the first test and only read or copied by the
    // tests, so their order does not matter.
    static TestDirectory* base;
    static JsonValue* real;
};
TestDirectory* FleetCommand::base = nullptr;
JsonValue* FleetCommand::real = nullptr;

// Keeps the order of both lists. An option that takes a value must have it as the next element of
// the same list, as in {"--reference", path}. The first list is taken by value, so the caller's
// vector is unchanged.
std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

TEST_F(FleetCommand, FlagsTheSlowNodeAloneAndSaysWhyInEveryOutput)
{
    TestDirectory directory;
    const std::vector<std::string> files = fleetFiles(directory.path, 6, 3, 5.0);
    const ProgramRun table = fleet(files);
    // Status 1 means the fleet was read and something in it is off. An all-good fleet ends with 0,
    // and refused input or options end with 2, as the tests below expect.
    ASSERT_EQ(table.exitStatus, 1) << table.standardError;
    std::istringstream lines(table.standardOutput);
    std::string line;
    bool headerSeen = false;
    bool firstRow = true;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 100u) << line;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that does not search the rest.
        if (line.rfind("node ", 0) == 0) {
            headerSeen = true;
            continue;
        }
        if (headerSeen && firstRow) {
            EXPECT_EQ(line.rfind("n3 ", 0), 0u) << "outliers first: " << line;
            firstRow = false;
        }
    }
    // The summary leads, then the node off with its cause (its lines joined where they wrap).
    EXPECT_EQ(table.standardOutput.rfind("class 1 of 1: 6 nodes; off: n3", 0), 0u) << table.standardOutput;
    // A line that begins with four spaces continues the one before it. Every other line is added
    // after a newline, the first one too, so the pattern below can ask for "\n" in front of the
    // node's line. That line is indented by two spaces and therefore starts a new one.
    std::string joined;
    std::istringstream wrapped(table.standardOutput);
    for (std::string part; std::getline(wrapped, part);)
        if (part.rfind("    ", 0) == 0) {
            joined += ' ';
            // With a std::string as its first argument, append(part, 4) adds the text from
            // position 4 on, which drops the indentation. The same call with a char pointer would
            // add the first four characters instead.
            joined.append(part, 4);
        } else {
            joined += '\n';
            joined += part;
        }
    // The [^\n]* keeps the match inside one joined line, so the count of figures and the differing
    // mount option must both be told of n3 and cannot come from two different entries.
    EXPECT_TRUE(std::regex_search(joined, std::regex("\n  n3 \\(class 1\\): outlier in [0-9]+ of [0-9]+ figures[^\n]*"
                                                     "differs in: drive.mount_options rw,sync \\(others: rw,relatime\\)")))
        << table.standardOutput;

    // The same files go through each output format, so the table, the JSON and the CSV must agree
    // on the exit status as well as on the node that is off.
    const ProgramRun json = fleet(with({"--json"}, files));
    ASSERT_EQ(json.exitStatus, 1);
    const JsonValue document = JsonValue::parse(json.standardOutput);
    std::set<std::string> outliers;
    std::set<std::string> nodes;
    for (const JsonValue& row : document["rows"]) {
        for (const char* key : {"node", "figure", "record_size", "estimate", "ci_low", "ci_high", "verdict"})
            EXPECT_TRUE(row.contains(key)) << key;
        nodes.insert(row["node"].get<std::string>());
        if (row["verdict"] == "outlier")
            outliers.insert(row["node"].get<std::string>());
        // A closed list: a new verdict word in the JSON fails here until it is added, which
        // matters to whoever reads the field by its words.
        EXPECT_TRUE(std::set<std::string>({"within", "outlier", "below_reference", "class_moved", "not_judged", "no_result"})
                        .count(row["verdict"]));
    }
    // The sets fold the many rows of a node into one name. The first must hold n3 and nothing
    // else; the second shows that nodes with nothing wrong still have rows.
    EXPECT_EQ(outliers, std::set<std::string>{"n3"});
    EXPECT_EQ(nodes.size(), 6u);

    const ProgramRun csv = fleet(with({"--csv"}, files));
    ASSERT_EQ(csv.exitStatus, 1);
    // The prefix fixes the order of the leading columns and ends in a comma, so columns may be
    // added after the estimate but not before it.
    EXPECT_EQ(csv.standardOutput.rfind("node,file,class,program,build,figure,record_size,unit,estimator,estimate,", 0), 0u);

    // The same fleet with the slow node's drive like the others': no verdict, exit 0.
    TestDirectory good;
    const ProgramRun fine = fleet(fleetFiles(good.path, 6, -1, 1.0));
    EXPECT_EQ(fine.exitStatus, 0) << fine.standardOutput << fine.standardError;
    EXPECT_EQ(fine.standardOutput.find("outlier"), std::string::npos);
}

TEST_F(FleetCommand, ReferenceBandsFromAGoodFleetJudgeTheNextAndRefuseAnotherClass)
{
    TestDirectory directory;
    const std::string reference = directory.path + "/ref.json";
    // Each fleet gets a folder of its own, which keeps the files that made the reference apart
    // from the files judged against it.
    std::filesystem::create_directory(directory.path + "/good");
    std::filesystem::create_directory(directory.path + "/slow");
    std::filesystem::create_directory(directory.path + "/other");
    const ProgramRun written = fleet(with({"--write-reference", reference}, fleetFiles(directory.path + "/good", 5, -1, 1.0)));
    ASSERT_EQ(written.exitStatus, 0) << written.standardError;
    const JsonValue document = JsonValue::parse(readWholeFile(reference));
    EXPECT_EQ(document["format"], "benchlog fleet reference");
    EXPECT_EQ(document["version"], 1);

    // Every node of the next fleet 5 times slower: none off among themselves, the class moved.
    std::vector<std::string> slow;
    for (int n = 0; n < 4; ++n)
        slow.push_back(nodeFile(directory.path + "/slow", std::string("s").append(std::to_string(n)), 5.0));
    const ProgramRun judged = fleet(with({"--json", "--reference", reference}, slow));
    EXPECT_EQ(judged.exitStatus, 1) << judged.standardError;
    std::set<std::string> below;
    // The document is kept in a variable because the loop below refers into it. A range-for over
    // ["rows"] of a temporary would, before C++23, walk a document already destroyed.
    const JsonValue judgedDocument = JsonValue::parse(judged.standardOutput);
    for (const JsonValue& row : judgedDocument["rows"])
        if (row["verdict"] == "class_moved")
            below.insert(row["node"].get<std::string>());
    // The slow nodes agree with each other, so the verdict looked for is class_moved, not outlier,
    // and all four must carry it in at least one row.
    EXPECT_EQ(below.size(), 4u);

    // The figures are unchanged and only the processor differs, so the refusal can come only from
    // the machine class. The first test's rw,sync node stayed in the one class, so mount options
    // do not split classes.
    const std::string other = nodeFile(directory.path + "/other", "o1", 1.0, "rw", "Another Processor 9000");
    const ProgramRun refused = fleet({"--reference", reference, other});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.standardError.find("holds no reference for the class"), std::string::npos) << refused.standardError;
    EXPECT_NE(refused.standardError.find("Another Processor 9000"), std::string::npos);
    // No partial table may appear beside the refusal, since a script that reads only standard
    // output would take it for a result.
    EXPECT_EQ(refused.standardOutput, "");
}

// Each row adds one wrong thing to a fleet that is good by itself, so the status and the message
// can be traced to that one thing.
struct BadCase {
    const char* row;
    std::vector<std::string> extra;  // arguments after a good fleet's files; "@" is a good file
    int status;
    const char* message;
};

TEST_F(FleetCommand, BadInputsAndOutputsAreRefusedAndNoFileIsLost)
{
    TestDirectory directory;
    const std::vector<std::string> files = fleetFiles(directory.path, 3, -1, 1.0);
    // The text stops in the middle of the JSON, as after an interrupted copy, while its beginning
    // is still that of a real results document.
    writeWholeFile(directory.path + "/cut.json", readWholeFile(files[0]).substr(0, 5000));
    writeWholeFile(directory.path + "/log.txt", "not a results file\n");
    mkfifo((directory.path + "/fifo").c_str(), 0600);
    const std::string before = readWholeFile(files[0]);
    const BadCase cases[] = {
        {"a file cut short", {directory.path + "/cut.json"}, 2, "cut short"},
        {"no file", {directory.path + "/none.json"}, 2, "No such file"},
        {"a text that is no document", {directory.path + "/log.txt"}, 2, "not a benchlog document"},
        {"a folder", {directory.path}, 2, "cannot read"},
        {"the chart over an input", {"--plot", files[0]}, 2, "is also an input"},
        {"the reference over an input", {"--write-reference", files[1]}, 2, "is also an input"},
        {"a reference that is no reference", {"--reference", files[1]}, 2, "not a fleet reference"},
        {"JSON and CSV", {"--json", "--csv"}, 2, "cannot both"},
        {"a threshold that is no number", {"--threshold", "nan"}, 2, "is not a number"},
        {"the chart into a full device", {"--plot", "/dev/full"}, 2, "cannot write /dev/full"},
    };
    // Two rows pass a first look: strtod accepts "nan" as a number, and /dev/full opens normally
    // and fails only when data is written to it, so the write itself has to be checked.
    for (const BadCase& row : cases) {
        const ProgramRun ran = fleet(with(files, row.extra));
        EXPECT_EQ(ran.exitStatus, row.status) << row.row << ": " << ran.standardError;
        EXPECT_NE(ran.standardError.find(row.message), std::string::npos) << row.row << ": " << ran.standardError;
    }
    // The first file was named as the chart's output. Its unchanged bytes show that the clash was
    // found before the output was written.
    EXPECT_EQ(readWholeFile(files[0]), before);
    EXPECT_TRUE(std::filesystem::exists(files[1]));
}

TEST_F(FleetCommand, NamesWithControlBytesAreEscapedAndSharedNamesTold)
{
    TestDirectory directory;
    std::vector<std::string> files = fleetFiles(directory.path, 3, -1, 1.0);
    // ESC [2J clears a terminal and 0x07 rings its bell, so printing them raw would act on the
    // reader's screen. The last byte is not UTF-8 and nodeFile stores U+FFFD for it, so the check
    // below ends at \x07.
    files.push_back(nodeFile(directory.path, "evil\x1b[2J\x07\xff"));
    // A record size no program prints and estimates near a double's end still keep the columns.
    JsonValue odd = JsonValue::parse(readWholeFile(files[0]));
    odd["machine"]["scheduler"]["node"] = "odd";
    odd["statistics"][0]["record_size"] = std::string(60, '9');
    odd["statistics"][1]["estimate"] = -1.7e308;
    odd["statistics"][1]["ci_low"] = -1.7e308;
    odd["statistics"][1]["ci_high"] = 1.7e308;
    odd["statistics"][1]["estimator"] = "mean_ticks";
    writeWholeFile(directory.path + "/odd.json", odd.dump());
    files.push_back(directory.path + "/odd.json");
    std::filesystem::create_directory(directory.path + "/again");
    // A second file for n1, in a folder of its own so that it does not overwrite the first. It is
    // the last argument, so it is the one that gets the name n1#2, and files.back() is its path.
    files.push_back(nodeFile(directory.path + "/again", "n1", 1.0, "rw,noatime"));
    const ProgramRun ran = fleet(files);
    // The odd node's figures near the doubles' end include a negative one: damage, no result.
    EXPECT_EQ(ran.exitStatus, 1) << ran.standardError;
    EXPECT_EQ(ran.standardOutput.find('\x1b'), std::string::npos);
    std::istringstream lines(ran.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes, whose top two bits
        // are 10. The two bytes c3 a9 of an accented letter count as one, so a line of 100 such
        // letters still passes.
        const auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xc0) != 0x80; });
        EXPECT_LE(characters, 100) << line;
    }
    EXPECT_EQ(ran.standardOutput.find('\x07'), std::string::npos);
    EXPECT_NE(ran.standardOutput.find("evil\\x1b[2J\\x07"), std::string::npos) << ran.standardOutput;
    EXPECT_NE(ran.standardError.find("the node n1 is named in 2 files"), std::string::npos) << ran.standardError;
    // The made-up name n1#2 stands in no file, so standard error has to say which path it means.
    EXPECT_NE(ran.standardError.find("n1#2 is " + files.back()), std::string::npos) << ran.standardError;
    EXPECT_NE(ran.standardOutput.find("n1#2 "), std::string::npos) << "told apart in the table";
}

// The faults a site met, each as a row: the fleet's files and options, the status, and what the
// outputs must (and must not) hold.
// The table's text with its wrapped lines joined again.
std::string unwrapped(const std::string& text)
{
    // Unlike the joining in the first test, this puts no newline before the first line and none
    // after the last. An expected text that starts or ends with a newline, as the dead node's CSV
    // row does, therefore matches only between other lines.
    std::string joined;
    std::istringstream lines(text);
    for (std::string part; std::getline(lines, part);) {
        if (part.rfind("    ", 0) == 0) {
            joined += ' ';
            joined.append(part, 4);
        } else {
            if (!joined.empty())
                joined += '\n';
            joined += part;
        }
    }
    return joined;
}

// inOutput and notInOutput are searched in standard output after its wrapped lines are joined, so
// an expected text may span a wrap. inErrors is searched in standard error as it was written.
struct SiteCase {
    const char* row;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> inOutput;
    std::vector<std::string> inErrors;
    std::vector<std::string> notInOutput;
};

TEST_F(FleetCommand, TheFaultsASiteMet)
{
    TestDirectory directory;
    const std::string& at = directory.path;
    // File names depend only on the node's name, and several of these fleets use n0, n1 and n2, so
    // one common folder would let a later fleet overwrite an earlier one.
    for (const char* folder : {"good", "ref", "slow", "older", "nan", "evil", "pair"})
        std::filesystem::create_directory(at + "/" + folder);
    const std::vector<std::string> good = fleetFiles(at + "/good", 3, -1, 1.0);
    const std::string reference = at + "/ref/ref.json";
    ASSERT_EQ(fleet(with({"--write-reference", reference}, fleetFiles(at + "/ref", 4, -1, 1.0))).exitStatus, 0);
    const std::string referenceText = readWholeFile(reference);
    const std::string dead = deadFile(at, "dead");
    // One slow file named three times (twice by path, once through a link): counted once.
    const std::string slow = nodeFile(at + "/slow", "slow", 5.0, "rw,sync");
    // Three spellings of one file: its path, a link to it, and a path through "..". Counted as
    // three nodes, the slow results would equal the three good ones in number and could make the
    // good nodes look like the odd ones, which is why "off: n" and "outlier, better" must not
    // appear.
    std::filesystem::create_symlink(slow, at + "/slow/link.json");
    const std::string slowAgain = at + "/slow/../slow/" + std::filesystem::path(slow).filename().string();
    std::vector<std::string> older;
    for (int n = 0; n < 3; ++n)
        older.push_back(changedFile(at + "/older", std::string("o").append(std::to_string(n)), [](JsonValue& document) {
            // The intervals stay in place; only the estimate and the name of its estimator go, so
            // the file remains a valid document that merely has no estimate to compare.
            for (JsonValue& entry : document["statistics"]) {
                entry.erase("estimate");
                entry.erase("estimator");
            }
        }));
    const std::string withNan = at + "/nan/nan.json";
    {
        // JSON has no NaN and the library writes null for one, so the word has to be put into the
        // text by hand.
        std::string text = readWholeFile(good[0]);
        // The key is searched with a space after its colon, which only the indented form that
        // nodeFile writes has; the compact dump() leaves it out.
        const std::size_t estimate = text.find("\"estimate\": ");
        ASSERT_NE(estimate, std::string::npos);
        // The searched key is 12 characters long with its quotes, colon and space, so the value
        // starts at estimate + 12 and runs up to the next comma, newline or brace. For "estimate":
        // 0.004, the five characters 0.004 are replaced.
        const std::size_t end = text.find_first_of(",\n}", estimate + 12);
        writeWholeFile(withNan, text.replace(estimate + 12, end - estimate - 12, "NaN"));
    }
    const std::string otherUnits = at + "/ref/units.json";
    {
        // A real reference with nothing but its units changed. The figures' names still match, so
        // a comparison by name alone would judge seconds against milliseconds.
        JsonValue document = JsonValue::parse(referenceText);
        for (JsonValue& figure : document["classes"][0]["figures"])
            figure["unit"] = "ms";
        writeWholeFile(otherUnits, document.dump());
    }
    // Raw bytes in the file, as a hand-made one may hold: a byte that is not UTF-8 and U+202E.
    const std::string evil = nodeFile(at + "/evil", "evilMARKcod", 5.0, "rw,sync");
    {
        std::string text = readWholeFile(evil);
        // The name may stand in the file more than once, so the loop runs until no mark is left.
        // It ends because the four bytes put in contain no mark themselves.
        for (std::size_t mark; (mark = text.find("MARK")) != std::string::npos;)
            text.replace(mark, 4, "\xff\xe2\x80\xae");
        writeWholeFile(evil, text);
    }
    // What a file holds when standard output and standard error were captured together: a whole
    // document with other lines before and after it.
    const std::string capture = at + "/capture.json";
    writeWholeFile(capture, std::string("progress: 1/5 orvane\n").append(readWholeFile(good[1])).append("\nresults: -\n"));
    const std::string console = at + "/console.txt";
    writeWholeFile(console, "ORVANE\nTotal elapsed time ... 1.23\n");
    // A valid reference that already exists. The run that names it also gets a damaged input, and
    // the old text has to survive that.
    const std::string keptReference = at + "/ref/kept.json";
    writeWholeFile(keptReference, referenceText);

    // Files given in the first list come before the good ones. The limits show in the rows: two
    // nodes are too few to judge, since a class needs three, and one node cannot make a reference.
    // The node hog is slowed 5 times with the same mount options as the rest, so the report has no
    // differing fact to name.
    const SiteCase cases[] = {
        {"a dead node against a reference: named, the rest judged", with({"--reference", reference, dead}, good), 1,
         {"without a result: dead", "every run failed"}, {}, {}},
        {"a dead node has its CSV row", with({"--csv", dead}, good), 1, {"\ndead,", ",no_result,every run failed\n"}, {}, {}},
        {"one file named three times counts once", with({slow, at + "/slow/link.json", slowAgain}, good), 1,
         {"off: slow"}, {"counted once"}, {"off: n", "outlier, better"}},
        {"files of the older layout are no result", older, 1, {"no estimate: a results file of an older benchlog"}, {}, {}},
        {"NaN is refused as 1e999 is", with({withNan}, good), 2, {}, {"'NaN' is not a number"}, {}},
        {"a reference whose units differ judges nothing", with({"--reference", otherUnits}, good), 2, {},
         {"has no band for", "it judges nothing of this class"}, {}},
        {"two nodes are not judged", {good[0], good[1]}, 1, {"not judged (fewer than 3 nodes in the class)"}, {}, {}},
        {"a document with progress lines around it", with({capture}, good), 2, {}, {"give --error a file of its own"}, {}},
        {"a console capture", with({console}, good), 2, {}, {"printed report"}, {}},
        {"the chart to standard output", with({"--plot", "-"}, good), 2, {}, {"--plot -: standard output"}, {}},
        {"the reference to standard output", with({"--write-reference", "-"}, good), 2, {},
         {"--write-reference -: standard output"}, {}},
        {"a reference from one node", {"--write-reference", at + "/one.json", good[0]}, 2, {},
         {"no class has a figure that 3 nodes or more gave"}, {}},
        {"a reference from a threshold at the doubles' end", with({"--threshold", "1e308", "--write-reference", at + "/far.json"}, good),
         2, {}, {"is not a finite number"}, {}},
        {"a reference not replaced when an input is damaged",
         with({"--write-reference", keptReference, at + "/capture.json"}, good), 2, {}, {"not written"}, {}},
        {"a slow node that differs in no fact", with({nodeFile(at + "/pair", "hog", 5.0)}, good), 1,
         {"off: hog", "no machine fact differs: contention or hardware"}, {}, {}},
        {"every row with --wide, its unit and whole names", with({"--wide"}, good), 0,
         {"all within", " unit ", "n0             total_rate              KB/s"}, {}, {"rows within (--wide"}},
    };
    for (const SiteCase& row : cases) {
        const ProgramRun ran = fleet(row.arguments);
        EXPECT_EQ(ran.exitStatus, row.status) << row.row << "\n" << ran.standardOutput << ran.standardError;
        const std::string output = unwrapped(ran.standardOutput);
        for (const std::string& text : row.inOutput)
            EXPECT_NE(output.find(text), std::string::npos) << row.row << ": " << text << "\n" << ran.standardOutput;
        for (const std::string& text : row.inErrors)
            EXPECT_NE(ran.standardError.find(text), std::string::npos) << row.row << ": " << text << "\n" << ran.standardError;
        for (const std::string& text : row.notInOutput)
            EXPECT_EQ(output.find(text), std::string::npos) << row.row << ": " << text << "\n" << ran.standardOutput;
        EXPECT_EQ(ran.standardOutput.find('\xff'), std::string::npos) << row.row;
    }
    // The rows with "-" are refused; taking it for a file name would leave a file called that
    // behind.
    EXPECT_FALSE(std::filesystem::exists("-"));
    // A refused reference leaves no file at all, so a later run cannot pick up an empty or partial
    // one.
    EXPECT_FALSE(std::filesystem::exists(at + "/one.json"));
    EXPECT_FALSE(std::filesystem::exists(at + "/far.json"));
    EXPECT_EQ(readWholeFile(keptReference), referenceText);

    // One escaping in every output: the byte that is not UTF-8 and the right-to-left override
    // read alike, escaped, in the table, the CSV and the JSON.
    const std::string escaped = "evil\\xff\\xe2\\x80\\xaecod";
    for (const char* format : {"--wide", "--csv", "--json"}) {
        // The evil node is the first file given and also the only slow one, so its row comes first
        // whether rows follow the files or the verdicts.
        const ProgramRun ran = fleet(with({format, evil}, good));
        if (std::string(format) == "--json") {
            const JsonValue document = JsonValue::parse(ran.standardOutput);
            // Compared after parsing, because the JSON text doubles each backslash and a search
            // for the escaped name in the raw output would not find it.
            EXPECT_EQ(document["rows"][0]["node"], escaped);
            EXPECT_EQ(document["classes"][0]["nodes"][0]["node"], escaped);
        } else {
            EXPECT_NE(ran.standardOutput.find(escaped), std::string::npos) << format << ran.standardOutput;
        }
        EXPECT_EQ(ran.standardOutput.find("\xe2\x80\xae"), std::string::npos) << format;
        // Replacing bad bytes by U+FFFD would make names that differ only in those bytes read the
        // same, so the bytes themselves must be shown.
        EXPECT_EQ(ran.standardOutput.find("\xef\xbf\xbd"), std::string::npos) << format << ": no U+FFFD";
    }
}

// The chart leads with the verdict and the nodes off with their causes, titles each class by
// what sets it apart, and stays a few screens tall: the figures where all is within are small.
TEST_F(FleetCommand, TheChartLeadsWithTheOutliersAndTheirCauses)
{
    TestDirectory directory;
    std::vector<std::string> files = fleetFiles(directory.path, 6, 3, 5.0);
    std::filesystem::create_directory(directory.path + "/b");
    // Three more nodes with another processor form a second class, just large enough to be judged,
    // with no node off in it.
    for (int n = 0; n < 3; ++n)
        files.push_back(nodeFile(directory.path + "/b", std::string("b").append(std::to_string(n)), 1.0, "rw,relatime", "Beta 2"));
    const std::string chart = directory.path + "/fleet.svg";
    ASSERT_EQ(fleet(with({"--plot", chart}, files)).exitStatus, 1);
    const XmlDocument document = parseXml(readWholeFile(chart));
    ASSERT_EQ(document.error, "");
    std::vector<std::string> summary;
    std::vector<std::string> titles;
    for (const XmlElement* element : allElements(*document.root)) {
        if (element->attribute("class") == "fleet-summary")
            summary.push_back(element->text);
        if (element->attribute("class") == "fleet-panel")
            for (const XmlElement* text : allElements(*element))
                if (text->name == "text" && text->attribute("font-weight") == "bold" && text->attribute("class").empty()) {
                    // The title is taken as the first bold text of the panel that has no class
                    // attribute; leaving the loop there keeps later bold texts out of the list.
                    titles.push_back(text->text);
                    break;
                }
    }
    ASSERT_GE(summary.size(), 3u);
    EXPECT_NE(summary[0].find("class 1 ("), std::string::npos) << summary[0];
    bool causeShown = false;
    // The node and its mount options must stand on the same summary line; found on two lines, they
    // would not show that one is given as the cause of the other.
    for (const std::string& line : summary)
        causeShown = causeShown || (line.find("n3") != std::string::npos && line.find("rw,sync") != std::string::npos);
    EXPECT_TRUE(causeShown) << "the slow node and its mount options lead the chart";
    bool betaTitled = false;
    for (const std::string& title : titles)
        betaTitled = betaTitled || title.find("Beta 2") != std::string::npos;
    EXPECT_TRUE(betaTitled) << "the second class's titles name its processor";
    // strtod stops at the first character that is not part of the number, so the height reads the
    // same with or without a unit behind it.
    const double height = std::strtod(document.root->attribute("height").c_str(), nullptr);
    EXPECT_LT(height, 5000) << "two classes of 38 figures, 21,000 px when each had a full panel";
}

TEST_F(FleetCommand, TheChartNamesEveryNodeOfAHundredAndMarksTheSlowOne)
{
    TestDirectory directory;
    const std::vector<std::string> files = fleetFiles(directory.path, 100, 42, 5.0);
    const std::string chart = directory.path + "/fleet.svg";
    const ProgramRun ran = fleet(with({"--plot", chart}, files));
    ASSERT_EQ(ran.exitStatus, 1) << ran.standardError;
    const XmlDocument document = parseXml(readWholeFile(chart));
    ASSERT_EQ(document.error, "");
    std::set<std::string> firstPanelLabels;
    const XmlElement* firstPanel = nullptr;
    // Only the first panel is examined, because it is the one sure to lie within the screenshot
    // checked further down.
    for (const XmlElement* element : allElements(*document.root))
        if (element->attribute("class") == "fleet-panel") {
            firstPanel = element;
            break;
        }
    ASSERT_NE(firstPanel, nullptr);
    bool slowMarked = false;
    for (const XmlElement* element : allElements(*firstPanel)) {
        if (element->attribute("class") == "fleet-label")
            firstPanelLabels.insert(element->attribute("data-node"));
        // The verdict is read from the mark's own attribute, so this check holds even where no
        // picture can be taken.
        if (element->attribute("class") == "fleet-node" && element->attribute("data-node") == "n42")
            slowMarked = element->attribute("data-verdict") == "outlier";
    }
    EXPECT_EQ(firstPanelLabels.size(), 100u) << "every node named";
    EXPECT_TRUE(slowMarked) << "the first panel is one where the slow node is off";

    // An image without width means there is no picture to check. The test then ends here with the
    // checks of the SVG already made.
    const PngImage image = screenshotOfChart(chart, directory.path);
    if (image.width == 0)
        return;
    // The first panel lies in the window: the slow node's red is drawn there.
    std::size_t red = 0;
    for (std::uint32_t pixel : image.pixels) {
        // Splits a pixel of the form 0xRRGGBB. Red is taken without a mask, so the bits above it
        // must be 0. For example, 0xd62728 gives 214, 39 and 40 and counts as red, while white
        // fails the limits on green and blue.
        const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xff),
                  b = static_cast<int>(pixel & 0xff);
        red += r > 150 && g < 90 && b < 90;
    }
    EXPECT_GT(red, 30u) << "the outlier's mark and name in red";
}

// Nodes so spread that the band reaches below 0 s: the axes still start at 0 or above, and
// their ticks are evenly spaced round numbers, 1, 2 or 5 times a power of ten apart. Documents
// whose figures lie at the ends of the doubles still get a few even ticks, none of them NaN.
TEST_F(FleetCommand, TheChartsAxesStayAtOrAboveZeroInRoundSteps)
{
    // A row works in one of two ways: with every at 0 the measured figures are multiplied by the
    // factors, otherwise each figure is replaced by every times the factor. roundSteps is off for
    // the extreme rows, whose ticks need only be few, finite and even.
    struct AxisCase {
        const char* row;
        std::vector<double> factors;  // a node's figures times this
        double every = 0;             // or, where not 0, a node's every figure this, times its factor
        bool roundSteps;
    };
    // In seconds, the first row's factors have the median (1.0 + 1.7) / 2 = 1.35 but reach 4.0, so
    // a band as wide below the median as the spread goes below 0. Near the largest double, adding
    // two of the values overflows to infinity. 5e-324 is the smallest double above 0, and half of
    // it rounds to 0.
    const AxisCase cases[] = {
        {"spread about a small median", {0.3, 0.5, 1.0, 1.7, 2.6, 4.0, 0.9, 3.1}, 0, true},
        {"near the largest double", {1.0, 0.94, 0.97}, 1.7e308, false},
        {"near the smallest double", {1.0, 2.0, 3.0}, 5e-324, false},
    };
    for (const AxisCase& row : cases) {
        TestDirectory directory;
        std::vector<std::string> files;
        for (std::size_t n = 0; n < row.factors.size(); ++n) {
            const std::string node = std::string("n").append(std::to_string(n));
            if (row.every == 0) {
                files.push_back(nodeFile(directory.path, node, row.factors[n]));
                continue;
            }
            // nodeFile can only scale measured values, so this builds the file itself. The
            // estimate and both ends of its interval become the same number, in seconds and rates
            // alike.
            JsonValue document = *real;
            document["machine"]["host"] = node;
            for (JsonValue& entry : document["statistics"])
                for (const char* key : {"estimate", "ci_low", "ci_high"})
                    if (entry.contains(key) && entry[key].is_number())
                        entry[key] = row.every * row.factors[n];
            files.push_back(directory.path + "/" + node + ".json");
            writeWholeFile(files.back(), document.dump());
        }
        const std::string chart = directory.path + "/fleet.svg";
        const ProgramRun ran = fleet(with({"--plot", chart}, files));
        // Statuses 0 and 1 both mean that a chart was drawn. Whether a node is off does not matter
        // here, but a refusal would leave nothing to measure.
        ASSERT_LE(ran.exitStatus, 1) << row.row << "\n" << ran.standardError;
        bool bandBelowZero = false;
        const XmlDocument document = parseXml(readWholeFile(chart));
        ASSERT_EQ(document.error, "") << row.row;
        int panels = 0;
        for (const XmlElement* panel : allElements(*document.root)) {
            if (panel->attribute("class") != "fleet-panel")
                continue;
            ++panels;
            const std::string where = std::string(row.row) + ", " + panel->attribute("data-figure");
            std::vector<double> ticks;
            for (const XmlElement* element : allElements(*panel)) {
                // strtod, not stod: a limit of 5e-324 is a number, not an error.
                if (element->attribute("class") == "fleet-tick")
                    ticks.push_back(std::strtod(element->text.c_str(), nullptr));
                if (element->attribute("class") == "fleet-band")
                    bandBelowZero = bandBelowZero || std::strtod(element->attribute("data-low").c_str(), nullptr) < 0;
            }
            // This must stop the test, not just note a failure, because the step below is read
            // from the first two ticks.
            ASSERT_GE(ticks.size(), 3u) << where;
            EXPECT_LE(ticks.size(), 9u) << where;
            const double step = ticks[1] - ticks[0];
            for (std::size_t t = 0; t < ticks.size(); ++t) {
                EXPECT_TRUE(std::isfinite(ticks[t])) << where;
                EXPECT_GE(ticks[t], 0.0) << where;
                // The labels are rounded text, so each tick may miss its place by a thousandth of
                // a step. For a step of 5e-324 that allowance itself rounds to 0, and the ticks
                // must then match exactly.
                EXPECT_NEAR(ticks[t], ticks[0] + static_cast<double>(t) * step, step * 1e-3) << where;
            }
            if (!row.roundSteps)
                continue;
            // Finds the power of ten at or below the step: for 0.02 it is 0.01, which leaves 2.
            // Subtracting two ticks can give a hair less than 0.001, whose logarithm would round
            // down to -4 and leave 10 instead of 1; the added 1e-9 prevents that.
            const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double mantissa = step / power;
            EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
                << where << ": a step of " << step;
            // Even spacing is not enough: each tick must be a whole multiple of the step. With a
            // step of 0.02, ticks at 0.04 and 0.06 pass, while 0.03 and 0.05 are just as even but
            // give 1.5 and 2.5.
            for (double tick : ticks)
                EXPECT_NEAR(tick / step, std::round(tick / step), 1e-3) << where;
        }
        // Without a panel the checks in the loop above would never run, and the case would pass
        // without testing anything.
        EXPECT_GT(panels, 0) << row.row;
        if (row.roundSteps) {
            EXPECT_TRUE(bandBelowZero) << "the spread should have put some band below 0 s";
        }
    }
}

}  // namespace
