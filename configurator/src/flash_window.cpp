// The flash window ("FLASH_STATUS_DLG"): the active bank, its version, country, OEM text,
// release and checksum; its extra button switches to the other bank and then restarts the
// exchange.
#include <cstring>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "configurator/job_state.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_transport.h"
#include "maintenance_frame.h"
#include "platform/clock.h"

namespace {

// Sets and redraws the object of that name in the job window; a name the window lacks is passed
// over.
void SetNamed(CJobWindow* job, const char* name, const std::string& text) {
  if (UI_WINDOW_OBJECT* o = FindObjectByName(name, job)) {
    o->SetText(text.c_str());
    o->Redisplay();
  }
}

// The extra button of the group, at 27, 4.5 cells, 18 wide.
UIW_BUTTON* MakeFlashButton(int msg, int value) {
  // The callback reads `value` to tell the switch button from the restart button.
  return new UIW_BUTTON(270, 45, 180, MsgItem(msg), 0, kit::OF_MINICELL, FlashButtonCallback, value);
}

// True only when the user answers yes to a box that shows both message texts, joined by a comma.
bool Ask(int first, int second) {
  return ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s,%s", MsgItem(first), MsgItem(second)) == MSG_ANSWER_YES;
}

}  // namespace

// Answers form a chain: the bank answer asks for item 03, the version answer asks for item 19, and
// the checksum answer ends the job and adds the switch button. A non-get answer or an unknown item
// ends the job with -1.
void JobFlashInfo(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (a.Type != MT_GET_ANSWER) return FinishJob(job, -1);
  switch (a.Item) {
    case MI_FLASH_BANK:
      // A bank that FlashBankOf rejects ends the job before the title changes.
      if (FlashBankOf(a) < 0) return FinishJob(job, -1);
      if (UI_WINDOW_OBJECT* group = FindObjectByName("FLASH_AKTIV_TITEL", job)) {
        group->SetText(FormatChecked(MsgItem(176), {FmtArg(static_cast<int>(a.At(10)))}).c_str());
        group->Redisplay();
      }
      job->ItemCount = a.At(10);
      CtiGetAnlItem03();
      return;
    case MI_VERSION:
      // An unmarked version answer ends the job with 174, and no checksum is asked for.
      if (!FlashMarked(a)) return FinishJob(job, 174);
      SetNamed(job, "FLASH_VER_STRING1", VersionText(a));
      SetNamed(job, "FLASH_LAND_STRING1", CountryText(a));
      SetNamed(job, "FLASH_OEM_STRING1", OemText(a));
      SetNamed(job, "FLASH_INTVER_STRING1", FormatChecked("%08X", {FmtArg(ReleaseOf(a))}));
      ShowJobStatus(job, MsgItem(173));
      CtiGetAnlItem19();
      return;
    case MI_CHECKSUM: {
      SetNamed(job, "FLASH_CRC_STRING1", FormatChecked("%02x%02x", {FmtArg(a.At(10)), FmtArg(a.At(11))}));
      auto* group = dynamic_cast<kit::Container*>(FindObjectByName("FLASH_AKTIV_TITEL", job));
      // The button is added once, so a repeated checksum answer keeps the existing one.
      if (group && !job->FlashButton) {
        job->FlashButton = MakeFlashButton(175, FLASH_BUTTON_SWITCH);
        group->Add(job->FlashButton);
      }
      job->Redisplay();
      EndJob(job, JobEnd::LastAnswer);
      SetJobStatusText(job, "");
      return;
    }
    // This answer's checksum is read from bytes 11 and 12, one byte later than MI_CHECKSUM's, and
    // then the job ends.
    case MI_FLASH_CHECK:
      SetNamed(job, "FLASH_CRC_STRING1", FormatChecked("%02x%02x", {FmtArg(a.At(11)), FmtArg(a.At(12))}));
      return FinishJob(job, -1);
    default:
      return FinishJob(job, -1);
  }
}

// Two steps. A bank answer sends a set request for the other bank. The set answer ends the job and
// replaces the switch button with the restart button. Anything else ends the job with 171.
void JobFlashSwitch(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (a.Is(MT_GET_ANSWER, MI_FLASH_BANK) && FlashBankOf(a) >= 0) {
    // XOR with 1 turns bank 0 into 1 and bank 1 into 0.
    const int other = FlashBankOf(a) ^ 1;
    ShowJobStatus(job, MsgItem(168), other);
    CtiSetAnlItem2D(other);
    return;
  }
  if (a.Is(MT_SET_ANSWER, MI_FLASH_BANK)) {
    EndJob(job, JobEnd::LastAnswer, 169);
    if (job->FlashButton) {
      kit::Object* old = job->FlashButton;
      auto* group = dynamic_cast<kit::Container*>(old->Parent());
      job->FlashButton = MakeFlashButton(170, FLASH_BUTTON_RESTART);
      // The old button leaves its group before it is deleted. Without a group, the new button is
      // only remembered, not shown.
      if (group) {
        group->Subtract(old);
        delete old;
        group->Add(job->FlashButton);
      }
    }
    job->Redisplay();
    return;
  }
  FinishJob(job, 171);
}

EVENT_TYPE FlashButtonCallback(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object) return ccode;
  // Both buttons act on the main window's job window, and nothing happens without one.
  CJobWindow* job = g_MainWindow ? g_MainWindow->JobWindow : nullptr;
  if (!job) return ccode;
  if (object->Value() == FLASH_BUTTON_SWITCH) {
    // The information job is through; the window runs the switch as its next job.
    if (!RestartJob(job, JOB_FLASH_SWITCH)) return ccode;
    // The frame count taken before the request lets the main window count what CtiGetAnlItem2D
    // sent.
    const std::uint32_t before = CtiFramesSent();
    CtiGetAnlItem2D(0);
    if (g_MainWindow) g_MainWindow->CountSent(before);
    ArmAnswerTimer(job);
    // Disabled so the switch cannot be asked again while its answer is awaited.
    object->SetSelectable(false);
    object->Redisplay();
  } else if (object->Value() == FLASH_BUTTON_RESTART) {
    // Both yes/no boxes must be answered yes before the restart request goes out.
    if (Ask(160, 162) && Ask(161, 162)) {
      CtiSetAnlItem1C();
      plat::Sleep(100);
      object->SetSelectable(false);
      FinishJob(job, -1);
    }
  }
  return ccode;
}
