/*
 * Guards writing over existing files. MayReplaceFile asks a yes/no question whose text depends on
 * the program. CheckFileOverwrite returns 0 when the caller may write, deleting an existing file
 * first, and 1 when it must not.
 */
#include "common/file_check.h"

#include <cstdio>
#include <string>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/settings.h"
#include "kit/encoding.h"
#include "platform/files.h"

bool MayReplaceFile(const std::string& path) {
  if (!plat::FileExists(path) || plat::IsDirectory(path)) return true;
  const int question = g_CtiProgram == CtiProgram::Orlin98 ? 22 : 78;
  const std::string name = kit::FileNameText(plat::BaseName(path));
  return ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, MsgItem(question), name) == MSG_ANSWER_YES;
}

int CheckFileOverwrite(kit::Object* owner, const char* path, int ask) {
  if (!path || !plat::FileExists(path) || plat::IsDirectory(path)) return 0;
  if (ask != 1) return 1;
  // Without an owner no question is asked and the file is deleted.
  if (owner && !MayReplaceFile(path)) return 1;
  std::remove(path);  // a failed deletion shows up when the caller writes the file
  return 0;
}
