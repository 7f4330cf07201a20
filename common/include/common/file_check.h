// May a file be written? CheckFileOverwrite: 0 = yes (no such file, or it existed and was
// deleted), 1 = a file exists and stays. ask other than 1 only tests existence; ask 1 with an
// owner asks the overwrite question (Yes deletes), ask 1 without owner deletes at once.
#pragma once

namespace kit {
class Object;
}

int CheckFileOverwrite(kit::Object* owner, const char* path, int ask);
