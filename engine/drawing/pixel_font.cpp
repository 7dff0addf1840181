/*
 * Turns label text into rectangles. The bytes are decoded to code points, each is looked up as a
 * capital among boxes built once from the dot patterns, and the boxes are scaled by the label's
 * size and shifted one advance per character. Counting and measuring go through the same decoder
 * as drawing, so they agree on how many characters a text has, malformed bytes included.
 */
#include "engine/drawing/pixel_font.h"

#include <array>
#include <map>
#include <vector>

namespace {

// A glyph as seven rows of five dots, '#' lit.
using GlyphRows = std::array<const char*, kGlyphDotsHigh>;

// clang-format off
const std::map<char32_t, GlyphRows>& GlyphTable() {
    // Built on the first call and shared from then on. FontHas asks this table and BoxesFor draws
    // from boxes made of it, so a glyph added here reaches both.
    static const std::map<char32_t, GlyphRows> table = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"##..#", "##..#", "#.#.#", "#.#.#", "#.#.#", "#..##", "#..##"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#..#.", "#...#", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", ".#.#.", ".#.#.", "..#..", ".#.#.", ".#.#.", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'0', {".##..", "#..#.", "#..#.", "#..#.", "#..#.", "#..#.", ".##.."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {".###.", "#...#", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
        {':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
        {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
        {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
        {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
        {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
        {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
        {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
        {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
        {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    };
    return table;
}
// clang-format on

constexpr GlyphRows kMissingGlyph = {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"};

// A glyph's dots in dot units, as rectangles.
struct DotBox {
    int64_t x, y, width, height;
};
using GlyphBoxes = std::vector<DotBox>;

// Each row's runs of lit dots, a run joined with the same run of the row above into one box.
GlyphBoxes BoxesOf(const GlyphRows& rows) {
    // For 'T', row 0 gives the box {0, 0, 5, 1}. Row 1 starts {2, 1, 1, 1} for the stem, and the
    // five rows below stretch it to {2, 1, 1, 6}: two rectangles instead of eleven dots. Each lit
    // dot belongs to one run, so the boxes of a glyph do not overlap.
    GlyphBoxes boxes;
    for (int64_t y = 0; y < kGlyphDotsHigh; ++y) {
        for (int64_t x = 0; x < kGlyphDotsWide;) {
            if (rows[size_t(y)][size_t(x)] != '#') {
                ++x;
                continue;
            }
            int64_t end = x;
            while (end < kGlyphDotsWide && rows[size_t(y)][size_t(end)] == '#') ++end;
            bool joined = false;
            for (DotBox& box : boxes) {
                // The last test asks that the box end right above this row. In ':' the upper dots
                // end at row 3 and the lower ones start at row 4, so they stay two boxes although
                // column and width match.
                if (box.x == x && box.width == end - x && box.y + box.height == y) {
                    ++box.height;
                    joined = true;
                    break;
                }
            }
            if (!joined) boxes.push_back({x, y, end - x, 1});
            x = end;
        }
    }
    return boxes;
}

// Folds ASCII letters only; an accented small letter is left as it is.
char32_t AsCapital(char32_t character) { return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character; }

const GlyphBoxes& BoxesFor(char32_t character) {
    // A local static is initialised once even if two threads arrive together, and the map does not
    // change afterwards, so the returned references stay valid between calls.
    static const std::map<char32_t, GlyphBoxes> boxes = [] {
        std::map<char32_t, GlyphBoxes> made;
        for (const auto& [glyph, rows] : GlyphTable()) made.emplace(glyph, BoxesOf(rows));
        return made;
    }();
    static const GlyphBoxes missing = BoxesOf(kMissingGlyph);
    const auto found = boxes.find(AsCapital(character));
    // A space is found, with an empty list, and so draws nothing, while an unknown character gets
    // the four sides of a hollow box.
    return found == boxes.end() ? missing : found->second;
}

// UTF-8 bytes after the first have the form 10xxxxxx.
bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The code points of `text`; a byte that starts no valid sequence counts as a character of its own.
std::vector<char32_t> CodePointsOf(std::string_view text) {
    std::vector<char32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte announces the length of the sequence. A stray continuation byte falls to
        // the last case and stands alone with its own value.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The shift leaves just the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        size_t used = 1;
        // Stops at the end of the text or at a byte that continues nothing, which is then read as
        // the next lead: C3 41 yields U+FFFD and then 'A'.
        while (used < length && i + used < text.size() && IsContinuationByte(text[i + used])) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + used]) & 0x3F);
            ++used;
        }
        points.push_back(used == length ? point : 0xFFFD);
        i += used;
    }
    return points;
}

}  // namespace

bool FontHas(char32_t character) { return GlyphTable().contains(AsCapital(character)); }

int64_t CharactersIn(std::string_view text) { return static_cast<int64_t>(CodePointsOf(text).size()); }

int64_t LabelWidth(std::string_view text, int64_t size) {
    const int64_t characters = CharactersIn(text);
    // The last character has no gap after it: two characters at size 3 take (2 * 6 - 1) * 3 = 33.
    // Without the test for zero, an empty text would come out as -size.
    return characters == 0 ? 0 : (characters * kGlyphAdvance - 1) * size;
}

void RecordLabel(const Label& label, DrawnFrame& drawn) {
    if (label.size <= 0) return;
    int64_t advance;
    // The builtins return true when the result does not fit, and signed overflow would be
    // undefined behaviour.
    if (__builtin_mul_overflow(kGlyphAdvance, label.size, &advance)) return;
    const Color color = label.color.IsUnset() ? kUnsetColorDrawn : label.color;
    int64_t left = label.x;
    for (const char32_t character : CodePointsOf(label.text)) {
        for (const DotBox& box : BoxesFor(character)) {
            int64_t x, y, width, height;
            // Dots become field units here: at size 2 and left 10, the stem of 'T' gets x = 2 * 2
            // + 10 = 14, width 2 and height 12. On overflow the boxes already appended stay in the
            // list.
            if (__builtin_mul_overflow(box.x, label.size, &x) || __builtin_add_overflow(x, left, &x) ||
                __builtin_mul_overflow(box.y, label.size, &y) || __builtin_add_overflow(y, label.y, &y) ||
                __builtin_mul_overflow(box.width, label.size, &width) ||
                __builtin_mul_overflow(box.height, label.size, &height)) {
                return;
            }
            drawn.push_back({DrawnShape::Kind::Rectangle, color, x, y, width, height});
        }
        // Moves on after a space too. An overflow after the last character loses nothing.
        if (__builtin_add_overflow(left, advance, &left)) return;
    }
}
