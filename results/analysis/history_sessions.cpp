// The history's rule, session by session (history_sessions.h).
#include "results/analysis/history_sessions.h"

#include <set>

namespace {

// Both sides must be identified: otherwise two origins whose device and inode were never filled in
// could compare equal.
bool sameFile(const SessionOrigin& a, const SessionOrigin& b)
{
    return a.identified && b.identified && a.device == b.device && a.inode == b.inode;
}

// An empty hash means none is known, so two empty ones do not count as equal content.
bool sameContent(const SessionOrigin& a, const SessionOrigin& b)
{
    return !a.contentHash.empty() && a.contentHash == b.contentHash;
}

// Why the history session is one of those named, or empty.
std::string sameAs(const SessionOrigin& session, const SessionOrigin& other)
{
    // The words are spliced into a note, as in "history a.json is the same file as BASE". The file
    // test comes first, so it names the reason when both hold.
    if (sameFile(session, other))
        return "the same file as";
    if (sameContent(session, other))
        return "the same content as";
    return "";
}

std::string listOf(const std::set<std::string>& names)
{
    // The set gives sorted names without repeats, so the same sessions give the same note: {"b",
    // "a"} reads "a, b".
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::set<std::string> programsOf(const CompareSide& side)
{
    std::set<std::string> programs;
    for (const auto& [program, builds] : side.buildsOf)
        programs.insert(program);
    return programs;
}

std::set<std::string> buildsOf(const CompareSide& side)
{
    // The program is part of each entry, so a build name shared by two programs does not match
    // across them. A run with no build gives "orvane " with its trailing space, which buildText
    // looks for.
    std::set<std::string> builds;
    for (const auto& [program, names] : side.buildsOf)
        for (const std::string& build : names)
            builds.insert(program + " " + build);
    return builds;
}

std::set<std::string> fileSizesOf(const CompareSide& side)
{
    // Keys without a file size are left out, so the set can be empty; chooseHistory then skips the
    // size test.
    std::set<std::string> sizes;
    for (const FigureKey& key : side.keys)
        if (!key.fileMb.empty())
            sizes.insert(key.program + " " + key.fileMb);
    return sizes;
}

bool meets(const std::set<std::string>& some, const std::set<std::string>& others)
{
    // One name in common is enough; an empty set on either side gives false.
    for (const std::string& name : some)
        if (others.count(name) != 0)
            return true;
    return false;
}

// "orvane orvane-v3" reads "orvane-v3"; a run with no build recorded, "orvane (no build)".
std::string buildText(const std::set<std::string>& builds)
{
    // Entries must not be empty, since back() reads their last character. With the program cut
    // off, "a v3" and "b v3" fall together and read "v3" once.
    std::set<std::string> shown;
    for (const std::string& build : builds)
        shown.insert(build.back() == ' ' ? build + "(no build)" : build.substr(build.find(' ') + 1));
    return listOf(shown);
}

std::string sizeText(const std::set<std::string>& sizes)
{
    // "orvane 100" reads "100 MB". The order is that of text, so "1000 MB" comes before "200 MB".
    std::set<std::string> shown;
    for (const std::string& size : sizes)
        shown.insert(size.substr(size.find(' ') + 1) + " MB");
    return listOf(shown);
}

}  // namespace

HistoryChoice chooseHistory(const std::vector<HistorySession>& history, const CompareSide& base,
                            const CompareSide& fresh)
{
    // Each session ends as either one index in kept or one note, because the first test that fails
    // writes its note and moves on. Kept and notes together are therefore as many as the history
    // given.
    HistoryChoice choice;
    // What a session must match comes from BASE alone; of NEW only the origin is used.
    const std::set<std::string> programs = programsOf(base);
    const std::set<std::string> builds = buildsOf(base);
    const std::set<std::string> sizes = fileSizesOf(base);
    for (std::size_t at = 0; at < history.size(); ++at) {
        const HistorySession& session = history[at];
        const std::string name = "history " + session.origin.path;
        if (const std::string same = sameAs(session.origin, base.origin); !same.empty()) {
            choice.notes.push_back(name + " is " + same + " BASE: not used (it would learn BASE's own runs as drift)");
            continue;
        }
        if (const std::string same = sameAs(session.origin, fresh.origin); !same.empty()) {
            choice.notes.push_back(name + " is " + same + " NEW: not used (it would learn the change as drift)");
            continue;
        }
        // The comparison is with the sessions already kept, so the first of several copies stays
        // and the later ones get the note. The flag is needed because a continue inside the inner
        // loop would not leave the outer one.
        bool repeated = false;
        for (std::size_t kept : choice.kept) {
            if (const std::string same = sameAs(session.origin, history[kept].origin); !same.empty()) {
                choice.notes.push_back(name + " is " + same + " history " + history[kept].origin.path +
                                       ": counted once");
                repeated = true;
                break;
            }
        }
        if (repeated)
            continue;
        // This has to precede the program test: an empty set meets nothing, and the note there
        // would name no program.
        if (session.programs.empty()) {
            choice.notes.push_back(name + " holds no completed run: not used");
            continue;
        }
        if (!meets(session.programs, programs)) {
            choice.notes.push_back(name + " ran " + listOf(session.programs) + ", not BASE's " + listOf(programs) +
                                   ": not used");
            continue;
        }
        if (!meets(session.builds, builds)) {
            choice.notes.push_back(name + " is of the build " + buildText(session.builds) + ", not BASE's " +
                                   buildText(builds) + ": not used");
            continue;
        }
        // When BASE records no file size there is nothing to compare, and sessions of any size
        // pass.
        if (!sizes.empty() && !meets(session.fileSizes, sizes)) {
            choice.notes.push_back(name + " is of " + sizeText(session.fileSizes) + " files, not BASE's " +
                                   sizeText(sizes) + ": not used");
            continue;
        }
        choice.kept.push_back(at);
    }
    return choice;
}
