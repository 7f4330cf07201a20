// May a file be written? CheckFileOverwrite: 0 = yes (no such file, or it existed and was
// deleted), 1 = a file exists and stays. ask other than 1 only tests existence; ask 1 with an
// owner asks the overwrite question (Yes deletes), ask 1 without owner deletes at once.
#pragma once

#include <string>

namespace kit {
class Object;
}

int CheckFileOverwrite(kit::Object* owner, const char* path, int ask);

// The question every save asks before it replaces a file other than the document's own: the
// program's overwrite question, naming the file. True when nothing stands at the path that a
// save would replace (a folder is left to the save's own error) or the user answered Yes.
// Nothing is deleted: the saves write a new file in the old one's place once it is complete.
bool MayReplaceFile(const std::string& path);
