/*
 * Keeps the highest score between runs as a decimal number and a newline in a small file. Keep
 * locks the file's folder, reads the stored best through Load and replaces the file if the new
 * score beats it. Load gives 0 both for a file it cannot read and for text that ScoreIn refuses.
 */
#include "zarvex/best_score.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>

#include "engine/engine.h"

namespace {

// A number and a line's end; anything much longer is not a file this wrote.
constexpr size_t kLargestFile = 32;

// "42\n" gives 42, but "42" without its newline is refused as cut short. The first character is
// checked because from_chars would accept a minus sign.
std::optional<int64_t> ScoreIn(const std::string& text) {
    std::string_view digits(text);
    if (!digits.ends_with('\n')) return std::nullopt;
    digits.remove_suffix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    int64_t score = 0;
    const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), score);
    if (error != std::errc{} || last != digits.data() + digits.size()) return std::nullopt;
    if (score > BestScoreFile::kHighestScore) return std::nullopt;
    return score;
}

// Holds an exclusive lock on a folder while it lives: every game writing the best takes it.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd >= 0) {
            // A signal can interrupt the wait, which is then taken up again.
            while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        // Closing the descriptor releases the lock.
        if (fd >= 0) close(fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd;
};

}  // namespace

int64_t BestScoreFile::Load() const {
    const std::optional<std::string> text = ReadSmallFile(path, kLargestFile);
    return text ? ScoreIn(*text).value_or(0) : 0;
}

void BestScoreFile::Keep(int64_t score) {
    if (score <= 0 || score > kHighestScore) return;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::optional<std::string> failure;
    {
        // Reading and replacing share one lock: with 5 stored, games ending on 9 and 7 could
        // otherwise both read 5, and the 7 overwrite the 9.
        const FolderLock lock(folder.string());
        if (Load() >= score) return;
        failure = ReplaceFile(path, std::to_string(score) + "\n");
    }
    // Reports one failure per object, after the lock is released.
    if (!failure || failureSaid) return;
    failureSaid = true;
    ReportToStandardError("cannot keep the best score in " + (path.empty() ? std::string("a state folder") : path) +
                          ": " + *failure);
}

std::string BestScorePath() { return StatePath("zarvex", "best"); }
