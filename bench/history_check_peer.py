#!/usr/bin/env python3
"""The change-point test of `benchlog history check` in plain Python (standard library only), as
a user would write it beside a store: the peer that bench/ times benchlog against, and a second
reading of the method in results/analysis/change_points.cpp, step for step (docs/measurement.md,
"Across days").

As a module:
    check_all(series, alpha=0.05, threshold=0.0, window=1) -> one result per series
where a series is a dict of equal lists 'estimate' (None for a bound), 'low', 'high', 'runs' and
a bool 'higher_is_better'; a result is a dict with 'changes' (each 'at', 'percent',
'percent_low', 'percent_high', 'slower', 'holds'), 'newest' ('same', 'slower', 'faster' or
'not judged'), 'newest_percent', 'p', 'judged_alpha', 'drift_percent', 'drift_sessions', 'note'.
    read_csv(path) -> {name: series}
reads the CSV that bench/session_series --csv writes (series,session,estimate,low,high,runs,
higher_is_better; an empty estimate is a bound, 'inf' an open end).

As a command: history_check_peer.py [--alpha P] [--threshold PERCENT] [--window N] [--json] FILE.csv
prints each change and each newest verdict (--json: every result); exit 1 when a figure got slower in the newest
sessions, 2 for usage or an unreadable file.
"""

import argparse
import csv
import json
import math
import sys

Z975 = 1.959963984540054
LEAST_VARIANCE = 1e-8
OWN_DEGREES = 4.0
PRIOR_DEGREES = 8.0
LEAST_SEGMENT = 3

# The 24-point Gauss-Legendre rule on [-1, 1]: the positive nodes and their weights.
LEGENDRE_NODES = (0.0640568928626056, 0.1911188674736163, 0.3150426796961634, 0.4337935076260451,
                  0.5454214713888396, 0.6480936519369755, 0.7401241915785544, 0.8200019859739029,
                  0.8864155270044011, 0.9382745520027328, 0.9747285559713095, 0.9951872199970214)
LEGENDRE_WEIGHTS = (0.1279381953467522, 0.1258374563468283, 0.1216704729278034, 0.1155056680537256,
                    0.1074442701159656, 0.0976186521041139, 0.0861901615319533, 0.0733464814110803,
                    0.0592985849154368, 0.0442774388174198, 0.0285313886289337, 0.0123412297999872)


def _beta_fraction(a, b, x):
    tiny, epsilon = 1e-300, 1e-15
    c, d = 1.0, 1.0 - (a + b) * x / (a + 1.0)
    d = 1.0 / (d if abs(d) >= tiny else tiny)
    fraction = d
    for m in range(1, 1001):
        even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m))
        d = 1.0 + even * d
        d = 1.0 / tiny if abs(d) < tiny else 1.0 / d
        c = 1.0 + even / c
        c = c if abs(c) >= tiny else tiny
        fraction *= d * c
        odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0))
        d = 1.0 + odd * d
        d = 1.0 / tiny if abs(d) < tiny else 1.0 / d
        c = 1.0 + odd / c
        c = c if abs(c) >= tiny else tiny
        step = d * c
        fraction *= step
        if abs(step - 1.0) < epsilon:
            break
    return fraction


def _regularised_beta(a, b, x):
    if x <= 0.0:
        return 0.0
    if x >= 1.0:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log1p(-x))
    if x < (a + 1.0) / (a + b + 2.0):
        return front * _beta_fraction(a, b, x) / a
    return 1.0 - front * _beta_fraction(b, a, 1.0 - x) / b


def student_two_sided_tail(t, df):
    if math.isnan(t):
        return 1.0
    if math.isinf(t):
        return 0.0
    return _regularised_beta(df / 2.0, 0.5, df / (df + t * t))


def student_quantile(probability, df):
    tail = 2.0 * (1.0 - probability)
    low, high = 0.0, 1.0
    while student_two_sided_tail(high, df) > tail and high < 1e12:
        high *= 2.0
    for _ in range(200):
        if high - low <= 1e-12 * high:
            break
        middle = (low + high) / 2.0
        if student_two_sided_tail(middle, df) > tail:
            low = middle
        else:
            high = middle
    return (low + high) / 2.0


def normal_tail(z):
    return 0.5 * math.erfc(z / math.sqrt(2.0))


def normal_density(z):
    return math.exp(-0.5 * z * z) / math.sqrt(2 * math.pi)


def normal_deviate_of_tail(q):
    if not q < 0.5:
        return 0.0
    if not q > 0:
        return 40.0
    z = math.sqrt(-2 * math.log(q))
    for _ in range(50):
        tail = normal_tail(z)
        if not tail > 0:
            break
        step = (math.log(tail) - math.log(q)) * tail / normal_density(z)
        z += step
        if abs(step) < 1e-12:
            break
    return z


def holm_levels(p, alpha):
    m = len(p)
    key = [x if x == x else 2.0 for x in p]
    order = sorted(range(m), key=lambda i: key[i])
    levels = [0.0] * m
    stopped, stopped_level = False, 0.0
    for rank, at in enumerate(order):
        if not stopped:
            level = alpha / (m - rank)
            if key[at] < level:
                levels[at] = level
                continue
            stopped, stopped_level = True, level
        levels[at] = stopped_level
    return levels


def _observation(estimate, low, high, at):
    """(at, ln estimate, its variance in logarithms), or None for a bound or nothing usable."""
    if estimate is None or not math.isfinite(estimate) or not estimate > 0:
        return None
    y = math.log(estimate)
    low_side = (y - math.log(low)) / Z975 if (low > 0 and low < estimate and math.isfinite(low)) else math.nan
    high_side = (math.log(high) - y) / Z975 if (math.isfinite(high) and high > estimate) else math.nan
    if math.isfinite(low_side) and math.isfinite(high_side):
        se = (low_side + high_side) / 2
    elif math.isfinite(low_side):
        se = low_side
    elif math.isfinite(high_side):
        se = high_side
    elif low == estimate and high == estimate:
        se = 0.0
    else:
        return None
    return [at, y, max(se * se, LEAST_VARIANCE)]


def _steadied(sessions, runs):
    if len(sessions) < 2:
        return
    per_run = sorted(v * max(runs[at], 1) for at, _, v in sessions)
    typical = per_run[len(per_run) // 2]
    for session in sessions:
        n = max(runs[session[0]], 1)
        session[2] = max((OWN_DEGREES * session[2] + PRIOR_DEGREES * typical / n) / (OWN_DEGREES + PRIOR_DEGREES),
                         LEAST_VARIANCE)


class Drift:
    def __init__(self, variance, scale, df):
        self.variance, self.scale, self.df = variance, scale, df

    def of(self, v):
        return self.scale * (v + self.variance)


def drift_of_differences(sessions):
    n = len(sessions)
    if n < 3:
        return Drift(0.0, 1.0, 1.0)
    total = 0.0
    for i in range(n - 1):
        d = sessions[i + 1][1] - sessions[i][1]
        total += d * d - sessions[i][2] - sessions[i + 1][2]
    drift = Drift(max(0.0, total / (2 * (n - 1))), 1.0, max(1.0, 2 * (n - 1) ** 2 / (3 * n - 4)))
    scaled = 0.0
    for i in range(n - 1):
        d = sessions[i + 1][1] - sessions[i][1]
        scaled += d * d / (sessions[i][2] + sessions[i + 1][2] + 2 * drift.variance)
    drift.scale = max(scaled / (n - 1), 1e-6)
    _wandering_scale(sessions, drift)
    return drift


WANDER_LAGS = 4
TRIMMED_MEAN_OF_CHI_SQUARE_ONE = 0.720874 / 0.95


def _wandering_scale(sessions, drift):
    """The long-run variance's scale where back-to-back sessions are clearly correlated."""
    n = len(sessions)
    if n < 8 * WANDER_LAGS:
        return
    scales = [0.0] * (WANDER_LAGS + 1)
    for lag in range(1, WANDER_LAGS + 1):
        squares = sorted((sessions[i + lag][1] - sessions[i][1]) ** 2 /
                         (sessions[i][2] + sessions[i + lag][2] + 2 * drift.variance) for i in range(n - lag))
        kept = len(squares) - len(squares) // 20
        scales[lag] = sum(squares[:kept]) / kept / TRIMMED_MEAN_OF_CHI_SQUARE_ONE
    long_run = scales[WANDER_LAGS]
    for lag in range(1, WANDER_LAGS):
        long_run += 2 * (1 - lag / WANDER_LAGS) * (scales[WANDER_LAGS] - scales[lag])
    long_run *= 1 - math.sqrt(4.0 * WANDER_LAGS / (3.0 * n))
    if long_run > drift.scale:
        drift.scale = long_run
        drift.df = min(drift.df, 1.5 * n / WANDER_LAGS)


def _upcrossing(b, rho):
    if not rho < 1 - 1e-15:
        return 0.0
    spread = math.sqrt(1 - rho * rho)
    reach = min(b + 8, 8 * spread / max(rho, 1e-9) + 1e-9)
    half = reach / 2
    total = 0.0
    for node, weight in zip(LEGENDRE_NODES, LEGENDRE_WEIGHTS):
        for sign in (-1.0, 1.0):
            u = half + sign * half * node
            total += weight * normal_density(b - u) * normal_tail((b * (1 - rho) + rho * u) / spread)
    return total * half


def largest_split_p(z, times, drift, enough):
    b = normal_deviate_of_tail(student_two_sided_tail(abs(z), drift.df) / 2)
    bound = normal_tail(b)
    if 2 * bound < enough:
        for s, t in zip(times, times[1:]):
            bound += _upcrossing(b, math.sqrt(s * (1 - t) / (t * (1 - s))))
    return min(1.0, 2 * bound)


def best_split(sessions, first, last, drift, enough):
    """(k, z, p, times) of the best split of sessions[first:last], or None."""
    if last - first < 2 * LEAST_SEGMENT:
        return None
    weights = [1 / drift.of(sessions[i][2]) for i in range(first, last)]
    # The right side's sums from the right, as benchlog does, not the total less the left.
    right_weights = [0.0] * (len(weights) + 1)
    right_sums = [0.0] * (len(weights) + 1)
    for j in range(len(weights) - 1, -1, -1):
        right_weights[j] = right_weights[j + 1] + weights[j]
        right_sums[j] = right_sums[j + 1] + weights[j] * sessions[first + j][1]
    total = right_weights[0]
    times = []
    best = None
    left = left_y = 0.0
    for j in range(last - first - LEAST_SEGMENT):
        w = weights[j]
        left += w
        left_y += w * sessions[first + j][1]
        k = first + j + 1
        if k < first + LEAST_SEGMENT or k > last - LEAST_SEGMENT:
            continue
        right = right_weights[j + 1]
        z = (right_sums[j + 1] / right - left_y / left) / math.sqrt(1 / left + 1 / right)
        times.append(left / total)
        if best is None or abs(z) > abs(best[1]):
            best = (k, z)
    if best is None:
        return None
    return best[0], best[1], largest_split_p(best[1], times, drift, enough), times


def level_of(sessions, first, last, drift):
    weight = sum_y = 0.0
    for i in range(first, last):
        w = 1 / drift.of(sessions[i][2])
        weight += w
        sum_y += w * sessions[i][1]
    return (sum_y / weight if weight > 0 else math.nan), weight


def percent_of(log_ratio):
    # As C++'s expm1: an interval too wide for a double is open (inf), not an error.
    try:
        return 100 * math.expm1(log_ratio)
    except OverflowError:
        return math.inf


def _stands_without_wildest(sessions, first, split, last, drift, level):
    k, z0, _, times = split

    def side(start, end):
        weight = sum(1 / drift.of(sessions[i][2]) for i in range(start, end))
        sum_y = sum(sessions[i][1] / drift.of(sessions[i][2]) for i in range(start, end))
        mean = sum_y / weight
        wildest = start
        for i in range(start, end):
            if abs(sessions[i][1] - mean) / math.sqrt(drift.of(sessions[i][2])) > \
                    abs(sessions[wildest][1] - mean) / math.sqrt(drift.of(sessions[wildest][2])):
                wildest = i
        w = 1 / drift.of(sessions[wildest][2])
        return (sum_y - w * sessions[wildest][1]) / (weight - w), weight - w

    left_mean, left_weight = side(first, k)
    right_mean, right_weight = side(k, last)
    z = (right_mean - left_mean) / math.sqrt(1 / left_weight + 1 / right_weight)
    return (z > 0) == (z0 > 0) and largest_split_p(z, times, drift, level) < level


def segmentation(sessions, drift, level, threshold, first_split, wild_level):
    def big(first, k, last):
        step = level_of(sessions, k, last, drift)[0] - level_of(sessions, first, k, drift)[0]
        return abs(percent_of(step)) >= threshold

    n = len(sessions)
    if not big(0, first_split[0], n) or not _stands_without_wildest(sessions, 0, first_split, n, drift, wild_level):
        return []
    splits = [first_split[0]]
    stretches = [(0, first_split[0]), (first_split[0], n)]
    while stretches:
        first, last = stretches.pop()
        split = best_split(sessions, first, last, drift, level)
        if split is None or not split[2] < level or not big(first, split[0], last) or \
                not _stands_without_wildest(sessions, first, split, last, drift, wild_level):
            continue
        splits.append(split[0])
        stretches.append((first, split[0]))
        stretches.append((split[0], last))
    splits.sort()
    for _ in range(2):
        for j in range(len(splits)):
            first = 0 if j == 0 else splits[j - 1]
            last = n if j + 1 == len(splits) else splits[j + 1]
            split = best_split(sessions, first, last, drift, 0.0)
            if split is not None:
                splits[j] = split[0]
    return splits


def family_splits(observations, alpha, threshold):
    drifts = [drift_of_differences(sessions) for sessions in observations]
    first_p, tested, first_splits = [], [], []
    for s, sessions in enumerate(observations):
        split = best_split(sessions, 0, len(sessions), drifts[s], alpha)
        if split is not None:
            first_p.append(split[2])
            tested.append(s)
            first_splits.append(split)
    splits = [[] for _ in observations]
    for t, level in enumerate(holm_levels(first_p, alpha)):
        if first_p[t] < level:
            s = tested[t]
            splits[s] = segmentation(observations[s], drifts[s], level, threshold, first_splits[t], alpha)
    return splits, drifts


def _newest_test(series, sessions, segment_start, window, result):
    n = len(series['low'])
    if n == 0:
        result['note'] = 'no sessions'
        return None
    window = min(max(window, 1), n)
    window_start = n - window
    segment = [o for o in sessions if segment_start <= o[0] < window_start]
    newest = [o for o in sessions if o[0] >= window_start]
    if len(segment) < LEAST_SEGMENT:
        result['note'] = 'too few sessions with estimates before the newest'
        return None
    count = len(segment)
    mean_y = sum(o[1] for o in segment) / count
    mean_v = sum(o[2] for o in segment) / count
    squares = sum((o[1] - mean_y) ** 2 for o in segment)
    drift = max(0.0, squares / (count - 1) - mean_v)
    result['drift_percent'] = 100 * math.sqrt(drift)
    result['drift_sessions'] = count
    segment_drift = Drift(drift, 1.0, count - 1)
    reference_mean, reference_weight = level_of(segment, 0, count, segment_drift)
    if newest:
        fresh_mean, fresh_weight = level_of(newest, 0, len(newest), segment_drift)
        return fresh_mean - reference_mean, math.sqrt(1 / reference_weight + 1 / fresh_weight), count - 1
    nearest = None
    for at in range(window_start, n):
        low, high = series['low'][at], series['high'][at]
        if math.isnan(low) or math.isnan(high) or not high >= low:
            continue
        low = math.log(low) - reference_mean if low > 0 else -math.inf
        high = math.log(high) - reference_mean if high > 0 else -math.inf
        off = low if low > 0 else high if high < 0 else 0.0
        if nearest is None:
            nearest = off
        elif (off > 0) != (nearest > 0) or off == 0 or nearest == 0:
            nearest = 0.0
        elif abs(off) < abs(nearest):
            nearest = off
    if nearest is None:
        result['note'] = 'the newest sessions hold no estimate and no bound'
        return None
    result['note'] = 'the newest sessions give only bounds: judged by the limit nearest the level'
    return nearest, math.sqrt(1 / reference_weight + drift), count - 1


def _slower(log_ratio, series):
    return log_ratio < 0 if series['higher_is_better'] else log_ratio > 0


def check_all(all_series, alpha=0.05, threshold=0.0, window=1):
    results = [{'changes': [], 'newest': 'not judged', 'newest_percent': 0.0, 'newest_low': 0.0,
                'newest_high': 0.0, 'p': 1.0, 'judged_alpha': 0.0, 'drift_percent': 0.0,
                'drift_sessions': 0, 'note': ''} for _ in all_series]
    observations = []
    for series in all_series:
        sessions = []
        for at, (estimate, low, high) in enumerate(zip(series['estimate'], series['low'], series['high'])):
            o = _observation(estimate, low, high, at)
            if o is not None:
                sessions.append(o)
        _steadied(sessions, series['runs'])
        observations.append(sessions)

    before = []
    for s, series in enumerate(all_series):
        n = len(series['low'])
        window_start = n - min(max(window, 1), max(n, 1))
        before.append([o for o in observations[s] if o[0] < window_start])

    # A change is listed once LEAST_SEGMENT sessions before the window lie at its new level.
    splits_of, drifts = family_splits(observations, alpha, threshold)
    for s, series in enumerate(all_series):
        sessions, drift = observations[s], drifts[s]
        splits = [k for k in splits_of[s] if k + LEAST_SEGMENT <= len(before[s])]
        if not splits:
            continue
        quantile = student_quantile(0.975, drift.df)
        edges = [0] + splits + [len(sessions)]
        levels = [level_of(sessions, edges[j], edges[j + 1], drift) for j in range(len(edges) - 1)]
        for j in range(len(splits)):
            (before_level, before_w), (after, after_w) = levels[j], levels[j + 1]
            step = after - before_level
            error = math.sqrt(1 / before_w + 1 / after_w)
            newest, newest_w = levels[-1]
            still = newest - before_level
            still_error = math.sqrt(1 / before_w + 1 / newest_w)
            holds = j + 1 == len(splits) or ((still > 0) == (step > 0) and abs(still) > quantile * still_error)
            results[s]['changes'].append({
                'at': sessions[splits[j]][0], 'percent': percent_of(step),
                'percent_low': percent_of(step - quantile * error),
                'percent_high': percent_of(step + quantile * error),
                'slower': _slower(step, series), 'holds': holds})

    earlier, _ = family_splits(before, alpha, threshold)

    tests, newest_p, judged = {}, [], []
    for s, series in enumerate(all_series):
        segment_start = before[s][earlier[s][-1]][0] if earlier[s] else 0
        test = _newest_test(series, observations[s], segment_start, window, results[s])
        if test is None:
            continue
        log_ratio, error, df = test
        t = log_ratio / error if error > 0 else (math.inf if log_ratio != 0 else math.nan)
        p = student_two_sided_tail(abs(t), df) if math.isfinite(t) else (1.0 if log_ratio == 0 else 0.0)
        results[s]['p'] = p
        tests[s] = test
        newest_p.append(p)
        judged.append(s)
    for j, level in enumerate(holm_levels(newest_p, alpha)):
        s = judged[j]
        log_ratio, error, df = tests[s]
        result = results[s]
        result['judged_alpha'] = level
        quantile = student_quantile(1 - level / 2, df)
        result['newest_percent'] = percent_of(log_ratio)
        result['newest_low'] = percent_of(log_ratio - quantile * error)
        result['newest_high'] = percent_of(log_ratio + quantile * error)
        changed = result['p'] < level and abs(result['newest_percent']) >= threshold
        result['newest'] = 'same' if not changed else ('slower' if _slower(log_ratio, all_series[s]) else 'faster')
    return results


def read_csv(path):
    """{name: series} from the CSV of bench/session_series --csv, in the order of first sight."""
    series = {}
    with open(path, newline='') as stream:
        for row in csv.DictReader(stream):
            one = series.setdefault(row['series'], {'estimate': [], 'low': [], 'high': [], 'runs': [],
                                                     'session': [], 'higher_is_better': False})
            one['estimate'].append(float(row['estimate']) if row['estimate'] != '' else None)
            one['low'].append(float(row['low']))
            one['high'].append(float(row['high']))
            one['runs'].append(int(row['runs']))
            one['session'].append(row['session'])
            one['higher_is_better'] = row['higher_is_better'] == '1'
    return series


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--alpha', type=float, default=0.05)
    parser.add_argument('--threshold', type=float, default=0.0)
    parser.add_argument('--window', type=int, default=1)
    parser.add_argument('--json', action='store_true', help='every result as JSON, {name: result}')
    parser.add_argument('csv')
    arguments = parser.parse_args()
    try:
        named = read_csv(arguments.csv)
    except (OSError, KeyError, ValueError) as error:
        print(f'history_check_peer.py: {arguments.csv}: {error}', file=sys.stderr)
        return 2
    names = list(named)
    results = check_all([named[name] for name in names], arguments.alpha, arguments.threshold, arguments.window)
    if arguments.json:
        print(json.dumps(dict(zip(names, results)), allow_nan=True))
        return 1 if any(result['newest'] == 'slower' for result in results) else 0
    slower = False
    changes = 0
    for name, result in zip(names, results):
        for change in result['changes']:
            changes += 1
            print(f"change  {name:<36} at session {change['at'] + 1:3d}: {change['percent']:+7.1f} % "
                  f"({change['percent_low']:+.1f}..{change['percent_high']:+.1f}) "
                  f"{'slower' if change['slower'] else 'faster'}{', holds' if change['holds'] else ''}")
        if result['newest'] in ('slower', 'faster'):
            print(f"newest  {name:<36} {result['newest']} {result['newest_percent']:+.1f} % "
                  f"({result['newest_low']:+.1f}..{result['newest_high']:+.1f}), p {result['p']:.3g} "
                  f"at {result['judged_alpha']:.3g}")
        slower = slower or result['newest'] == 'slower'
    print(f"{len(names)} series: {changes} change{'' if changes == 1 else 's'}, newest "
          f"{'slower' if slower else 'not slower'}")
    return 1 if slower else 0


if __name__ == '__main__':
    sys.exit(main())
