// The two encodings of the kit's texts: storage and script files are UTF-8, every program
// string is CP1252. The Qt display converts on its own (kit/qt/src/text.h).
#pragma once
#include <cstddef>
#include <string>

namespace kit {

// UTF-8 to CP1252; false when the text is not valid UTF-8 or holds a character CP1252 lacks.
bool Utf8ToCp1252(const std::string& in, std::string& out);
// CP1252 to UTF-8 (for a terminal); the five unused bytes become U+FFFD.
std::string Cp1252ToUtf8(const std::string& in);

// What a person is shown of a program text. Program texts are CP1252, but a file name from the
// file system (UTF-8 on Linux) stands in them byte for byte, so that the file still opens. So a
// well-formed UTF-8 sequence of two to four bytes shows as its character and every other byte
// as its CP1252 character (an unused byte as the C1 control of its number). Our CP1252 texts
// hold no such sequence: it would take one of the letters \xC2..\xF4 right before one of the
// signs \x80..\xBF ("\xDF\x93", "ß“").
std::u32string ShownCharacters(const std::string& text);
// The same as UTF-8, for a terminal or a log; the unused bytes become U+FFFD.
std::string ShownAsUtf8(const std::string& text);
// How many bytes of text are left when it is cut to at most max bytes: a UTF-8 sequence that
// the cut would split goes whole.
std::size_t ShownCut(const std::string& text, std::size_t max);

}  // namespace kit
