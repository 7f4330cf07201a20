/*
 * Holds the job state and flags that the configurator's windows share, a path buffer and a title
 * text id for each job mode. ResetJobState returns all of them to their idle values and also
 * clears the link flag and the remote-maintenance session.
 */
#include "configurator/job_state.h"

#include <cstring>

#include "configurator/fwz_session.h"

std::uint16_t g_JobState = JOB_NONE;
int g_HangUpPending = 0;
int g_FwzSessionActive = 0;
int g_ServiceMode = 0;
int g_PasswordOk = 0;
int g_KfgReadComplete = 0;
int g_DialogOpen = 0;
char g_PathBuffer[KFG_MAX_PATH] = {};

const int g_JobTitleIds[JOB_MODE_COUNT] = {
    228, 253, 226, 324, 318, 325, 319, 320, 322, 321, 317, 330, 329, 323,
    341, 342, 343, 344, 344, 345, 346, 346, 0,   0,   0,   0,   0,   0,
};

void ResetJobState() {
  g_JobState = JOB_NONE;
  g_LinkUp = 0;
  g_HangUpPending = 0;
  g_FwzSessionActive = 0;
  g_Fwz.Reset();
  g_ServiceMode = 0;
  g_PasswordOk = 0;
  g_KfgReadComplete = 0;
  g_DialogOpen = 0;
  std::memset(g_PathBuffer, 0, sizeof g_PathBuffer);
}
