// Switching the remotely switched actors by hand, and the hand-over to the earlier
// configuration program that the exchange asks for.
#pragma once
#include "configurator/job_window.h"
#include "kit/kit.h"

// The actor job: without a frame it starts; each answer to a switch request sends the next.
// Only unit 0's actors whose function is the remotely switched one are switched.
void JobAktorManuell(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
// Registers the job (so the actor window's send button runs it).
void RegisterActorJob();

// The hand-over window: tells the user, starts the earlier program (g_V1TarvFile) and says
// when the hand-over is over as it closes.
class CFwzDosDlg : public UIW_WINDOW {
 public:
  CFwzDosDlg();  // from the stored window "FWZDOSDLG"
  ~CFwzDosDlg() override;
};
// Creates, centres and shows one hand-over window; installed as g_StartHandOverDialog.
void StartHandOverDialog();
void RegisterHandOver();
// Starts the program at that path as a process of its own, without a shell and without
// arguments, not waited for. 0 when started, else the errno of the failed start (ENOENT and
// EACCES among them).
int StartProgram(const char* path);
