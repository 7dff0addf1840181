#pragma once

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

// The words in a picture, as a reader that is not the game reads them: Tesseract, the OCR engine,
// given each line of grey text in the box on its own, black on white, and told that the words are
// capitals, digits and a few signs. Each line comes back with its spaces left out:
// "PRESSRETURNTOSTART". A glyph no person could read comes back as something else.
std::vector<std::string> WordsIn(const Image& image, int left, int top, int width, int height);

// Whether one of `lines` holds `text`, its spaces left out: all of its digits, and all but one in
// eight (or one) of its other characters, which a shape drawn over them may hide.
bool Says(const std::vector<std::string>& lines, const std::string& text);

// Whether a pixel of neither black nor grey lies on a line of words in the box, or a few pixels
// from it: a shape drawn over the words, or just at their edge. What lies off the picture is not
// looked at.
bool CastOverTheLines(const Image& image, int left, int top, int width, int height);

// All the lines joined, for a failure's message.
std::string Joined(const std::vector<std::string>& lines);

// The grey of the words and of the field's edge: no entity has a colour with its three channels
// equal.
bool IsGrey(const Rgb& pixel);
