#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The best score of every run so far, kept in a file of its own: $XDG_STATE_HOME/zarvex/best.
class BestScoreFile {
public:
    // The highest score a file of this game may hold; anything above is no file it wrote.
    static constexpr int64_t kHighestScore = 9'999'999'999;

    explicit BestScoreFile(std::string where) : path(std::move(where)) {}

    // The best kept, or 0 where there is none: the file is missing, empty, truncated or garbage,
    // its number negative or absurd, or something that is not a file stands in its place.
    int64_t Load() const;
    // Keeps `score` unless the file holds a higher one already: read again at once before the
    // write, under a lock on the folder, so that two games at once never lower it. A failure
    // is said once on standard error, and the game plays on.
    void Keep(int64_t score);

    const std::string& Path() const { return path; }

private:
    std::string path;
    bool failureSaid = false;
};

// Where the game keeps its best score: empty where there is neither a state home nor a home.
std::string BestScorePath();
