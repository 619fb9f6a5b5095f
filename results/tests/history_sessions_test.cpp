// The history's rule on plain records, as a file or a store of sessions hands them in: which
// earlier sessions teach the drift, and the note for each one that may not.
#include <gtest/gtest.h>

#include "results/analysis/history_sessions.h"

namespace {

// The device number is fixed at 7, so two origins are one file exactly when their inode numbers
// agree. An inode of 0 sets the fourth field to false: an origin with no identity, as standard
// input has.
SessionOrigin originOf(const std::string& path, unsigned long long inode, const std::string& hash)
{
    return SessionOrigin{path, 7, inode, inode != 0, hash};
}

// Builds and file sizes are stored as the program's name, a space and the value: the defaults give
// "orvane orvane" and "orvane 10". An empty fileMb leaves fileSizes empty.
HistorySession sessionOf(const SessionOrigin& origin, const std::string& program = "orvane",
                         const std::string& build = "orvane", const std::string& fileMb = "10")
{
    HistorySession session;
    session.origin = origin;
    session.programs = {program};
    session.builds = {program + " " + build};
    if (!fileMb.empty())
        session.fileSizes = {program + " " + fileMb};
    return session;
}

// The side's one key is of orvane at size "10", which is what sessionOf's defaults match; a row
// that must be turned away changes one of those defaults, its origin or its runs.
CompareSide sideOf(const SessionOrigin& origin)
{
    CompareSide side;
    side.origin = origin;
    side.buildsOf["orvane"] = {"orvane"};
    side.keys.push_back(FigureKey{"orvane", "orvane", "10", "total", "", "s", nullptr});
    return side;
}

TEST(HistorySessions, KeepsOnlySessionsThatCanTeachTheDrift)
{
    const CompareSide base = sideOf(originOf("base.json", 1, "aaaa"));
    const CompareSide fresh = sideOf(originOf("new.json", 2, "bbbb"));
    struct HistoryCase {
        const char* row;
        HistorySession session;
        bool kept;
        const char* note;  // a part of its note where it is not kept
    };
    // All rows go into one call, in this order, and the order matters: the two rows that repeat
    // the first session are duplicates only because s1.json stands before them.
    const HistoryCase cases[] = {
        {"an earlier session of the same build and size", sessionOf(originOf("s1.json", 10, "1111")), true, ""},
        {"BASE itself", sessionOf(originOf("base.json", 1, "aaaa")), false, "history base.json is the same file as BASE"},
        {"a copy of BASE", sessionOf(originOf("copy.json", 11, "aaaa")), false, "the same content as BASE"},
        {"NEW by another name (a link)", sessionOf(originOf("link.json", 2, "bbbb")), false,
         "the same file as NEW: not used (it would learn the change as drift)"},
        {"the first session named again", sessionOf(originOf("./s1.json", 10, "1111")), false,
         "history ./s1.json is the same file as history s1.json: counted once"},
        {"a copy of the first session", sessionOf(originOf("s1-copy.json", 12, "1111")), false,
         "the same content as history s1.json: counted once"},
        {"another program", sessionOf(originOf("v.json", 13, "2222"), "veskar", "veskar", ""), false,
         "ran veskar, not BASE's orvane: not used"},
        {"another build", sessionOf(originOf("v3.json", 14, "3333"), "orvane", "orvane-v3"), false,
         "is of the build orvane-v3, not BASE's orvane: not used"},
        {"another file size", sessionOf(originOf("one.json", 15, "4444"), "orvane", "orvane", "1"), false,
         "is of 1 MB files, not BASE's 10 MB: not used"},
        {"standard input: no identity, no hash, kept", sessionOf(originOf("-", 0, "")), true, ""},
        {"no run at all (an empty file)", HistorySession{originOf("empty.log", 17, "6666"), {}, {}, {}, {}}, false,
         "history empty.log holds no completed run: not used"},
        {"another earlier session", sessionOf(originOf("s2.json", 16, "5555")), true, ""},
    };
    std::vector<HistorySession> history;
    for (const HistoryCase& row : cases)
        history.push_back(row.session);
    const HistoryChoice choice = chooseHistory(history, base, fresh);
    std::size_t kept = 0;
    std::size_t note = 0;
    // Two cursors walk the answer beside the rows. Rows 0, 9 and 11 are to be kept, so choice.kept
    // must be {0, 9, 11} in rising order, and the other nine rows take notes[0] to notes[8] in
    // turn; row 10, the empty file, takes notes[8].
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        const HistoryCase& row = cases[at];
        const bool isKept = kept < choice.kept.size() && choice.kept[kept] == at;
        EXPECT_EQ(isKept, row.kept) << row.row;
        if (isKept) {
            ++kept;
            continue;
        }
        // Stops the test before notes is read past its end, when fewer notes came back than rows
        // were turned away.
        ASSERT_LT(note, choice.notes.size()) << row.row;
        EXPECT_NE(choice.notes[note].find(row.note), std::string::npos) << row.row << ": " << choice.notes[note];
        ++note;
    }
    // Both cursors must have reached the end: a kept index that matches no row, or a note for a
    // session that was kept, would otherwise pass unseen.
    EXPECT_EQ(kept, choice.kept.size());
    EXPECT_EQ(note, choice.notes.size());
}

}  // namespace
