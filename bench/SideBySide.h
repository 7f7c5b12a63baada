// A mechanism's settings measured side by side in one run: each round runs every setting once, in
// an order turned by one each round, so that a load that comes and goes on the machine falls on
// all of them alike. Each setting reports the median of its rounds' wall time, its spread (least,
// quartiles, greatest) and its CPU median, and what it saves against the first setting in the
// same round (the median and quartiles of the rounds' differences, which a load drifting between
// rounds does not widen), all in milliseconds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qx::bench {

// The value a share `q` of `v` lies below (nearest rank).
inline double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// `measure(setting)` answers the wall and CPU milliseconds of one run under `setting`; false
// when a run failed (the error is the caller's to set).
template <class Measure>
bool sideBySide(benchmark::State &state, const std::vector<std::string> &settings, int rounds, Measure measure) {
    const size_t n = settings.size();
    std::vector<std::vector<double>> wall(n), cpu(n);
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < n; ++k) {
            const size_t s = (size_t(round) + k) % n;
            const std::pair<double, double> run = measure(int(s));
            if (run.first < 0) return false;
            wall[s].push_back(run.first);
            cpu[s].push_back(run.second);
        }
    for (size_t s = 0; s < n; ++s) {
        const std::string &name = settings[s];
        std::vector<double> saved;
        for (size_t r = 0; r < wall[s].size(); ++r) saved.push_back(wall[0][r] - wall[s][r]);
        state.counters[name + "_ms"] = quantile(wall[s], 0.5);
        state.counters[name + "_min"] = quantile(wall[s], 0);
        state.counters[name + "_q1"] = quantile(wall[s], 0.25);
        state.counters[name + "_q3"] = quantile(wall[s], 0.75);
        state.counters[name + "_max"] = quantile(wall[s], 1);
        state.counters[name + "_cpu"] = quantile(cpu[s], 0.5);
        state.counters[name + "_saved"] = quantile(saved, 0.5);
        state.counters[name + "_saved_q1"] = quantile(saved, 0.25);
        state.counters[name + "_saved_q3"] = quantile(saved, 0.75);
    }
    return true;
}

}  // namespace qx::bench
