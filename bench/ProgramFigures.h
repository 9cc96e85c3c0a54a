// What the benchmarks that run whole programs (support/Process.h) share: the time each run may
// take, and the median of the runs.
#pragma once

#include <algorithm>
#include <vector>

// Far beyond any run the benchmarks make: a program that hangs fails its benchmark instead of
// stopping the whole run.
const double programSeconds = 600.0;

// The middle value (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
