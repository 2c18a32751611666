#pragma once

// The shape of a word: for each character only its kind (upper-case or lower-case
// letter, digit, white space, bracket, other punctuation, anything else), runs of one
// kind shortened. Warsaw, Berlin and Oslo all have the shape "Aa+".

#include <string>
#include <string_view>

namespace vantu {

// The symbol of a code point's kind, by the first test that holds, on the general
// categories of the Unicode Character Database:
//   'A'  a letter of category Lu or Lt (title case counts as upper case);
//   'a'  a letter of category Ll;
//   '9'  an ASCII digit (other decimal digits are '#');
//   ' '  up to U+0377 exactly U+0009..U+000D, U+0020 and U+00A0, above it category Zs;
//   '('  opening or closing punctuation (Ps, Pe);
//   '.'  other punctuation (Pc, Pd, Pi, Pf, Po);
//   '#'  anything else: caseless letters (Lm, Lo), marks, numbers, symbols, controls,
//        the line and paragraph separators, unassigned code points.
char shapeSymbolOf(char32_t codePoint);

// The shape built so far with one more symbol: a digit always adds a '9'; any other
// symbol that repeats the last one marks the run with one '+', and further repeats add
// nothing.
void extendShape(std::string& shape, char symbol);

// The shape of a UTF-8 word (decoded leniently), one symbol per code point before the
// runs are shortened: "Hello" → "Aa+", "COVID-19" → "A+.99", "U.S." → "A.A.", "" → "".
std::string wordShape(std::string_view word);

}  // namespace vantu
