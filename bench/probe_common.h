#pragma once

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

// What the probes that set the game against bench/bare_loops share.

// The path of bench/bare_loops, which the build puts beside the probe that runs it.
inline std::string BareLoops() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("cannot find this program's folder");
    const std::string path(self, size_t(length));
    return path.substr(0, path.rfind('/')) + "/bare_loops";
}

// The median, 90th percentile and largest of a probe's samples, in milliseconds.
struct Figures {
    double median, p90, most;
};

inline Figures FiguresOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double share) { return samples[size_t(share * double(samples.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.9), samples.back()};
}
