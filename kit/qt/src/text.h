// CP1252 <-> Unicode for the widgets; the only place where texts change their encoding.
#pragma once
#include <QString>
#include <string>

namespace kit::qt {

QString ToQt(const char* cp1252);
QString ToQt(const std::string& cp1252);
// Characters CP1252 lacks become '?'.
std::string FromQt(const QString& text);
bool InCp1252(QChar c);
// A caption without its '&' hotkey markers ("&&" stays one '&').
QString WithoutHotkey(const QString& text);

}  // namespace kit::qt
