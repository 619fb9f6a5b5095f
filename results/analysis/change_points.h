// A figure's history over sessions, oldest first, and the sessions where its level changed.
// Each session is weighted by what it knows: its own 95 % interval, below the clock's step where
// the runs allow, and the drift between sessions that the series itself shows. The store of
// sessions (history/) fills these records; nothing here knows which database it came from.
//
// The method (change_points.cpp derives it; docs/measurement.md, "Across days", proves it):
// every session with an estimate is a point in logarithms, weighed by its own interval and the
// drift learnt from the series' successive differences; change points are found by binary
// segmentation, each split tested by the largest standardised difference of the two sides'
// weighted means, whose chance under no change is bounded by its expected upcrossings (no
// permutation: the same series always gives the same changes). Each side of a change holds at
// least three sessions with estimates, and a change must stand with each side's wildest session
// left out; it is listed once three sessions before the window lie at its new level (until then
// the newest check judges them). The first test of every series is one family, held at alpha by
// Holm's levels; the newest check of every series is another. A
// session that gives only a bound takes no part in finding changes (it has no estimate) and is
// judged, when it is the newest, by the limit nearest the level.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What one session knows of one figure, in the figure's own unit.
struct SessionPoint {
    std::string session;             // the store's key of the session: its content's hash
    std::string started;             // when it began, ISO 8601 UTC, as its results file says
    std::optional<double> estimate;  // none where the session's runs give only a bound
    double low = 0.0;                // the 95 % interval, or a bound's limits
    double high = 0.0;               // may be infinite (a rate whose span may reach 0 s)
    std::size_t runs = 0;            // the runs the estimate uses
};

// One machine class (or one node, where the node is known) x build x figure.
struct Series {
    std::string machineClass;
    std::string node;  // empty where the sessions do not name their node
    std::string build;
    std::string figure;
    std::string unit;             // "s", "B/s", "op/s", ...
    bool higherIsBetter = false;  // rates; seconds are better lower
    std::vector<SessionPoint> points;  // oldest first
};

// A lasting step in a series' level.
struct LevelChange {
    std::size_t at = 0;        // index in points of the first session at the new level
    double percent = 0.0;      // the new level over the old, less 1, in per cent
    double percentLow = 0.0;   // its 95 % interval
    double percentHigh = 0.0;
    bool slower = false;       // worse by the figure's own way of better
    bool holds = false;        // the newest sessions still lie at this level
};

enum class NewestVerdict { Same, Slower, Faster, NotJudged };

struct SeriesCheck {
    std::vector<LevelChange> changes;  // over the whole series, oldest first
    // The newest sessions (the window) against the last steady segment before them, with the
    // drift learnt from that segment.
    NewestVerdict newest = NewestVerdict::NotJudged;
    double newestPercent = 0.0;
    double newestLow = 0.0;
    double newestHigh = 0.0;
    double p = 1.0;             // the newest test's p, before the family's levels
    double judgedAlpha = 0.0;   // the level it was judged at, over every series checked together
    double driftPercent = 0.0;  // the spread of session means learnt from the segment (sd, %)
    std::size_t driftSessions = 0;  // how many sessions it was learnt from
    std::string note;           // why a series was not judged, or what limits the verdict
};

struct CheckOptions {
    double alpha = 0.05;            // over all series together, as compare's gate
    double thresholdPercent = 0.0;  // steps smaller than this are never called a change
    // The newest sessions the exit status looks at. 1 by default: a nightly job judges each night's
    // session as it is added; a wider window judges the mean of the newest so many.
    std::size_t window = 1;
};

// Every series judged together, checks[i] for series[i].
std::vector<SeriesCheck> checkSeries(const std::vector<Series>& series, const CheckOptions& options);
