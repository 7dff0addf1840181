/*
 * Locates, reads and replaces small files that hold a program's state. StatePath's empty result
 * may be passed on: reading it gives nothing, and replacing it gives a reason. An empty optional
 * means failure from ReadSmallFile but success from ReplaceFile.
 */
#include "engine/platform/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/platform/console.h"

std::string StatePath(const std::string& program, const std::string& name) {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // XDG's base directories are absolute paths; a relative one is to be ignored.
    if (stateHome != nullptr && stateHome[0] == '/') return std::string(stateHome) + "/" + program + "/" + name;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/" + program + "/" + name;
    return "";
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t largest) {
    if (path.empty()) return std::nullopt;
    // O_NONBLOCK keeps open from waiting for a FIFO's writer. The type is checked afterwards on
    // the descriptor, so it is that of the very file being read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::string text;
    bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    while (whole) {
        char chunk[256];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        text.append(chunk, size_t(got));
        // Checked after each chunk, so a huge file is given up early: with a limit of 300, two
        // full chunks make 512 and end the loop.
        whole = text.size() <= largest;
    }
    close(fd);
    if (!whole) return std::nullopt;
    return text;
}

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view text) {
    if (path.empty()) return "there is no state folder (neither XDG_STATE_HOME nor HOME is set)";
    std::error_code ignored;
    // An error here can be ignored, since without the folder mkstemp fails and gives the reason.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return std::strerror(errno);
    // Flushed before the rename, so that a crash does not leave the path naming contents that
    // never reached the disc.
    int error = WriteWhole(fd, text) && fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return std::strerror(error);
    }
    int renamed = std::rename(temporary.c_str(), path.c_str());
    // rmdir takes only an empty folder; one with anything in it stays, and so does the failure.
    if (renamed != 0 && errno == EISDIR && rmdir(path.c_str()) == 0) renamed = std::rename(temporary.c_str(), path.c_str());
    if (renamed != 0) {
        // Kept because unlink may change errno.
        const int renameError = errno;
        unlink(temporary.c_str());
        return std::strerror(renameError);
    }
    return std::nullopt;
}
