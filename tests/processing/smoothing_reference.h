#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The moving average of half-width n with point-reflected ends, straight from its definition,
// the reflected values computed in place: what the post-process smoothing is checked against.
namespace smoothingtest {

inline std::vector<double> Reference(const std::vector<double> &x, int n)
{
    const long size = long(x.size());
    if (size <= 1)
        return x;
    n = int(std::min<long>(n, size - 1));
    const auto at = [&](long j) {
        if (j < 0)
            return 2 * x[0] - x[std::size_t(-j)];
        if (j >= size)
            return 2 * x[std::size_t(size - 1)] - x[std::size_t(2 * (size - 1) - j)];
        return x[std::size_t(j)];
    };
    std::vector<double> y(x.size());
    for (long k = 0; k < size; ++k) {
        double sum = 0;
        for (long j = k - n; j <= k + n; ++j)
            sum += at(j);
        y[std::size_t(k)] = sum / (2 * n + 1);
    }
    return y;
}

} // namespace smoothingtest
