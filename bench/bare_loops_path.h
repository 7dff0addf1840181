#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string>

// The path of bench/bare_loops, which the build puts beside the probe that runs it.
inline std::string BareLoops() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("cannot find this program's folder");
    const std::string path(self, size_t(length));
    return path.substr(0, path.rfind('/')) + "/bare_loops";
}
