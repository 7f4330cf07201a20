// The two encodings of the kit's texts: storage and script files are UTF-8, every program
// string is CP1252. The Qt display converts on its own (kit/qt/src/text.h).
#pragma once
#include <string>

namespace kit {

// UTF-8 to CP1252; false when the text is not valid UTF-8 or holds a character CP1252 lacks.
bool Utf8ToCp1252(const std::string& in, std::string& out);
// CP1252 to UTF-8 (for a terminal); the five unused bytes become U+FFFD.
std::string Cp1252ToUtf8(const std::string& in);

}  // namespace kit
