#!/usr/bin/env python3
# The yardstick of benchlog fleet's speed: the plain script a user would write over the same
# results files. Each file is read with json.load; then, per figure, the median and the median
# absolute deviation of the nodes' estimates. Python 3 standard library only.
"""usage: bench/fleet_median_mad.py FILE..."""

import json
import statistics
import sys


def main():
    estimates = {}
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as file:
            document = json.load(file)
        for entry in document["statistics"]:
            if entry.get("estimate") is None:
                continue
            key = (entry["build"], entry["figure"], entry["record_size"], entry["unit"])
            estimates.setdefault(key, []).append(entry["estimate"])
    for key, values in estimates.items():
        median = statistics.median(values)
        mad = statistics.median(abs(value - median) for value in values)
        print("%s %s %s %s median %.6g mad %.6g" % (key + (median, mad)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
