#!/usr/bin/env python3
# The series of a store of sessions as a user's script reads them with Python's sqlite3 module:
# the query benchlog(1) documents, one machine (class and node) at a time, as benchlog history
# check reads them. bench/history_scaling runs the peer script beside benchlog; the peer imports
# machines() from here for its reading, and adds the change-point test. Run alone, it prints how
# many series and sessions it read.
#
# Python 3 standard library only.
"""usage: bench/history_series.py STORE [--node NODE] [--figure NAME]"""

import argparse
import sqlite3

SERIES = (
    "SELECT s.id, c.description, s.node, s.build, s.figure, s.record_size, s.file_mb, s.unit, "
    "s.higher_is_better FROM series s JOIN machine_class c ON c.id = s.class_id "
    "ORDER BY c.description, s.node, s.program, s.build, s.file_mb, s.figure, s.record_size, s.unit")
POINTS = (
    "SELECT x.content_sha256, x.started, e.estimate, e.ci_low, e.ci_high, e.runs FROM estimate e "
    "JOIN session x ON x.id = e.session_id WHERE e.series_id = ? ORDER BY x.started, x.id")


def machines(path, node=None, figure=None):
    """Yields each machine's series: a list of dicts with the series' key and its points, oldest
    first, each (session, started, estimate, ci_low, ci_high, runs); a bound's estimate is None."""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        listed = [row for row in db.execute(SERIES)
                  if (node is None or row[2] == node) and (figure is None or row[4] == figure)]
        machine = []
        for at, (series_id, machine_class, series_node, build, name, record_size, file_mb, unit,
                 higher) in enumerate(listed):
            machine.append({"machine_class": machine_class, "node": series_node, "build": build,
                            "figure": name, "record_size": record_size, "file_mb": file_mb, "unit": unit,
                            "higher_is_better": bool(higher),
                            "points": db.execute(POINTS, (series_id,)).fetchall()})
            last = at + 1 == len(listed)
            if last or listed[at + 1][1:3] != (machine_class, series_node):
                yield machine
                machine = []
    finally:
        db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("store")
    parser.add_argument("--node")
    parser.add_argument("--figure")
    arguments = parser.parse_args()
    series = points = 0
    for machine in machines(arguments.store, arguments.node, arguments.figure):
        series += len(machine)
        points += sum(len(each["points"]) for each in machine)
    print("%d series, %d sessions' estimates" % (series, points))


if __name__ == "__main__":
    main()
