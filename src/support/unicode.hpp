#pragma once

#include <string>
#include <string_view>

namespace vantu::support {

// Full, unconditional case mappings applied one code point at a time (no context
// rules such as the final sigma). The texts are decoded leniently.
std::u32string lowerCaseOf(char32_t c);
std::u32string upperCaseOf(char32_t c);
std::u32string foldCaseOf(char32_t c);
std::string lowerCase(std::string_view utf8);
std::string upperCase(std::string_view utf8);
std::string foldCase(std::string_view utf8);

// General category of a code point as ICU's UCharCategory value.
int generalCategory(char32_t c);
// Lu, Ll, Lt, Lm or Lo.
bool isLetter(char32_t c);

}  // namespace vantu::support
