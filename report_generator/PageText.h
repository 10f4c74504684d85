#pragma once
// Text of a report read as XML reads it and written as the web page's HTML writes it, for the
// pages made in one pass instead of through the style sheet.
#include <string>
#include <string_view>

namespace vnpages {

// As the page's HTML writes text (UTF-8): the three markup characters escaped.
void appendText(std::string &out, std::string_view text);
// One character as UTF-8.
void appendCodePoint(std::string &out, char32_t c);
// Text or an attribute's value of a report (ISO-8859-1 with entities and character
// references) as XML reads it, in UTF-8; false when it is not well-formed.
bool decode(std::string_view t, bool attribute, std::string &out);

}  // namespace vnpages
