/*
 * Turns a TelbNotice into what the user sees: an error box with the file name formatted into its
 * message, an info message built from the notice's texts, count, total and file name, or nothing
 * for a skipped line.
 */
#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/telb_book.h"
#include "kit/encoding.h"

void ShowTelbNotice(const TelbNotice& n) {
  switch (n.kind) {
    case TelbNotice::ErrorBox:
      ShowErrorBox(MsgItem(n.TitleMsg), FormatChecked(MsgItem(n.Msg), {FmtArg(kit::FileNameText(n.Path))}));
      break;
    case TelbNotice::InfoMessage:
      // Both texts go in as arguments of "%s\n%s", so they are shown as they are and never read as
      // format strings.
      ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(n.Msg), MsgItem(n.Msg2));
      break;
    case TelbNotice::CutShort:
      ShowMessage(0, MSG_KIND_INFO, MsgItem(n.Msg), n.Count, kit::FileNameText(n.Path));
      break;
    case TelbNotice::TooMany:
      ShowMessage(0, MSG_KIND_INFO, MsgItem(n.Msg), n.Count, n.Total, kit::FileNameText(n.Path));
      break;
    case TelbNotice::SkippedLine:
      break;
  }
}
