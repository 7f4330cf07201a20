// The two encodings of the kit's texts: storage and script files are UTF-8, every program
// string is CP1252. The Qt display converts on its own (kit/qt/src/text.h). File names come
// from the file system as UTF-8 and are made CP1252 where they are put into a text.
#pragma once
#include <cstddef>
#include <string>

namespace kit {

// UTF-8 to CP1252; false when the text is not valid UTF-8 or holds a character CP1252 lacks.
bool Utf8ToCp1252(const std::string& in, std::string& out);
// CP1252 to UTF-8 (for a terminal); the five unused bytes become U+FFFD.
std::string Cp1252ToUtf8(const std::string& in);

// A file name (bytes from the file system, UTF-8 on Linux) as it stands in a program text,
// which is CP1252 like every other: each well-formed UTF-8 sequence of two to four bytes becomes
// its CP1252 character, '?' when CP1252 has none, and every other byte stays as it is (a name
// that is no UTF-8 shows as its CP1252 bytes). The places that put a path into a title, a
// message or a log line use it; the path itself is kept as it is, so that the file still opens.
// Every text is then shown as CP1252, so a user's own text ("Gru\xDF\x93") shows as typed.
std::string FileNameText(const std::string& path);
// The same file name for a UTF-8 log or terminal: its UTF-8 sequences as they stand, every other
// byte as its CP1252 character (an unused byte as U+FFFD).
std::string FileNameUtf8(const std::string& path);

}  // namespace kit
