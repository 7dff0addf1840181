#include "tests/e2e/words_reader.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

// The words are drawn in greys of 110 and 150; the field's edge, dimmer, and a cursor's white
// are no words.
bool IsInk(const Rgb& pixel) { return IsGrey(pixel) && pixel.r >= 80 && pixel.r <= 200; }

// Tesseract reads a line best with its dots a few pixels wide: a larger line is taken down by
// whole pixels first.
constexpr int kReadableLineHeight = 28;
// White around the line: Tesseract drops a character that comes too near the edge.
constexpr int kMargin = 40;

std::string Read(const Image& image, int left, int top, int width, int height) {
    const int step = std::max(1, height / kReadableLineHeight);
    const int outWidth = width / step + 2 * kMargin;
    const int outHeight = height / step + 2 * kMargin;
    std::string pgm = "P5\n" + std::to_string(outWidth) + " " + std::to_string(outHeight) + "\n255\n";
    const size_t header = pgm.size();
    pgm.resize(header + size_t(outWidth) * size_t(outHeight), char(255));
    for (int y = 0; y < height / step; ++y) {
        for (int x = 0; x < width / step; ++x) {
            if (IsInk(image.At(left + x * step, top + y * step))) {
                pgm[header + size_t(y + kMargin) * size_t(outWidth) + size_t(x + kMargin)] = 0;
            }
        }
    }
    char name[] = "/tmp/zarvex-words-XXXXXX.pgm";
    const int fd = mkstemps(name, 4);
    if (fd < 0) return "";
    close(fd);
    std::ofstream(name, std::ios::binary) << pgm;
    // One line; no dictionary, whose words would stand in for what is drawn.
    std::string text = OutputOf({"tesseract", name, "-", "--psm", "7", "-c",
                                 "tessedit_char_whitelist=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:,", "-c",
                                 "load_system_dawg=0", "-c", "load_freq_dawg=0"},
                                {{"OMP_THREAD_LIMIT", "1"}});
    unlink(name);
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    return text;
}

// Reads the labels of one line of text apart: words at the two ends of the field, say, are read
// as two lines. Apart means further apart than a few characters' widths.
void ReadLine(const Image& image, int left, int top, int width, int height, std::vector<std::string>& lines) {
    const int widestGap = 3 * height;
    int start = -1;
    int lastInked = -1;
    for (int x = left; x <= left + width; ++x) {
        bool inked = false;
        for (int y = top; x < left + width && y < top + height && !inked; ++y) inked = IsInk(image.At(x, y));
        if (inked) {
            if (start < 0) start = x;
            lastInked = x;
        } else if (start >= 0 && (x - lastInked > widestGap || x == left + width)) {
            std::string line = Read(image, start, top, lastInked + 1 - start, height);
            if (!line.empty()) lines.push_back(line);
            start = -1;
        }
    }
}

}  // namespace

bool IsGrey(const Rgb& pixel) { return pixel.r == pixel.g && pixel.g == pixel.b && pixel.r != 0; }

std::vector<std::string> WordsIn(const Image& image, int left, int top, int width, int height) {
    std::vector<std::string> lines;
    // What lies off the picture is not read.
    width = std::min(width, image.width - left);
    height = std::min(height, image.height - top);
    if (left < 0 || top < 0 || width <= 0 || height <= 0) return lines;
    int lineTop = -1;
    for (int y = top; y <= top + height; ++y) {
        bool inked = false;
        for (int x = left; y < top + height && x < left + width && !inked; ++x) inked = IsInk(image.At(x, y));
        if (inked && lineTop < 0) lineTop = y;
        if (!inked && lineTop >= 0) {
            ReadLine(image, left, lineTop, width, y - lineTop, lines);
            lineTop = -1;
        }
    }
    return lines;
}

bool CastOverTheLines(const Image& image, int left, int top, int width, int height) {
    constexpr int kNear = 4;
    width = std::min(width, image.width - left);
    height = std::min(height, image.height - top);
    if (left < 0 || top < 0 || width <= 0 || height <= 0) return false;
    const auto isCast = [](const Rgb& pixel) { return !(pixel == Rgb{0, 0, 0}) && !IsGrey(pixel); };
    int lineTop = -1;
    int inkLeft = width;
    int inkRight = -1;
    for (int y = 0; y <= height; ++y) {
        int rowLeft = width;
        int rowRight = -1;
        for (int x = 0; y < height && x < width; ++x) {
            if (IsInk(image.At(left + x, top + y))) {
                rowLeft = std::min(rowLeft, x);
                rowRight = x;
            }
        }
        if (rowRight >= 0) {
            if (lineTop < 0) lineTop = y;
            inkLeft = std::min(inkLeft, rowLeft);
            inkRight = std::max(inkRight, rowRight);
            continue;
        }
        if (lineTop < 0) continue;
        // A line of words from lineTop to y - 1: any shape over it, or just beside it.
        for (int row = std::max(0, lineTop - kNear); row < std::min(height, y + kNear); ++row) {
            for (int x = std::max(0, inkLeft - kNear); x < std::min(width, inkRight + 1 + kNear); ++x) {
                if (isCast(image.At(left + x, top + row))) return true;
            }
        }
        lineTop = -1;
        inkLeft = width;
        inkRight = -1;
    }
    return false;
}

bool Says(const std::vector<std::string>& lines, const std::string& text) {
    std::string wanted = text;
    std::erase(wanted, ' ');
    // A shape drawn over a word hides a part of it: one letter in eight, and one at least, may be
    // read wrong. The digits of a number at the end must be there as they are.
    const size_t digitsAt = wanted.find_last_not_of("0123456789") + 1;
    const std::string number = wanted.substr(digitsAt);
    const size_t allowed = (wanted.size() + 7) / 8;
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        if (!number.empty() && line.find(number) == std::string::npos) return false;
        // The fewest edits that make some part of the line the wanted text.
        std::vector<size_t> previous(line.size() + 1, 0);
        std::vector<size_t> current(line.size() + 1);
        for (size_t i = 1; i <= wanted.size(); ++i) {
            current[0] = i;
            for (size_t j = 1; j <= line.size(); ++j) {
                current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                       previous[j - 1] + (wanted[i - 1] == line[j - 1] ? 0 : 1)});
            }
            std::swap(previous, current);
        }
        return *std::min_element(previous.begin(), previous.end()) <= allowed;
    });
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : " / ") + line;
    return "[" + joined + "]";
}
