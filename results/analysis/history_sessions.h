// Which earlier sessions (--history, or a store of sessions) may teach the drift between
// sessions, and the note for each one that may not. A history that holds BASE or NEW learns the
// change itself as drift (a 33-fold slowdown passed so), one session named twice learns too
// little, and a session of another program, build or file size says nothing of these figures.
// The rule, in order, for each session as given:
//   - the same file as BASE or NEW (by device and inode, or by the hash of its content): dropped;
//   - the same file as a session kept before it (likewise): counted once;
//   - no run of BASE's programs, or of BASE's builds of them, or of BASE's file sizes: not used;
// and every session dropped or not used is named in a note, so nothing is ignored without a word.
// A store of sessions hands in the same records (HistorySession, comparison.h), so it is judged
// by the same rule.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/comparison.h"

struct HistoryChoice {
    std::vector<std::size_t> kept;   // indexes into the history given, in its order
    std::vector<std::string> notes;  // one per session dropped or not used, for the output
};

HistoryChoice chooseHistory(const std::vector<HistorySession>& history, const CompareSide& base,
                            const CompareSide& fresh);
