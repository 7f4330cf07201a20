// CP1252 <-> Unicode for the widgets; the only place where texts change their encoding.
#pragma once
#include <QString>
#include <string>

namespace kit::qt {

// What a person is shown of a program text: every byte as its CP1252 character (a file name
// in a title or message was made CP1252 where it was put in: kit::FileNameText).
QString ToQt(const char* cp1252);
QString ToQt(const std::string& cp1252);
// The same, for a text a person edits: FromQt gives back the same bytes, so an edit changes
// only what was edited.
QString ToQtExact(const char* cp1252);
QString ToQtExact(const std::string& cp1252);
// Characters CP1252 lacks become '?'.
std::string FromQt(const QString& text);
bool InCp1252(QChar c);
// A caption without its '&' hotkey markers ("&&" stays one '&').
QString WithoutHotkey(const QString& text);

}  // namespace kit::qt
