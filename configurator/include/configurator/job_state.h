// Job and link state of the configuration program, shared by the main window, the job window,
// the main menu and the transfer and maintenance jobs.
#pragma once
#include <cstdint>

#include "config_model/kfg_types.h"
#include "exchange_link/cti_conn.h"  // g_LinkUp

// Job modes (g_JobState). Below JOB_ANL_ITEM0C no job runs and the menu takes commands.
inline constexpr std::uint16_t JOB_NONE = 0;  // no link
inline constexpr std::uint16_t JOB_IDLE = 1;  // link possibly up, no job
inline constexpr std::uint16_t JOB_ANL_ITEM0C = 2;
inline constexpr std::uint16_t JOB_KFG_READ = 3;
inline constexpr std::uint16_t JOB_ORG_RNR_FA_READ = 4;
inline constexpr std::uint16_t JOB_KFG_WRITE = 5;
inline constexpr std::uint16_t JOB_ORG_RNR_FA_WRITE = 6;
inline constexpr std::uint16_t JOB_ANL_VERSION = 7;
inline constexpr std::uint16_t JOB_ANL_CRC = 8;
inline constexpr std::uint16_t JOB_ANL_CHECK = 9;
inline constexpr std::uint16_t JOB_FEHLERPROTOKOLL_READ = 10;
inline constexpr std::uint16_t JOB_FWZ_START = 11;
inline constexpr std::uint16_t JOB_FWZ_END = 12;
inline constexpr std::uint16_t JOB_AKTOR_MANUELL = 13;
inline constexpr std::uint16_t JOB_MOH_WRITE = 14;
inline constexpr std::uint16_t JOB_LD_WRITE = 15;
inline constexpr std::uint16_t JOB_MOH_READ = 16;
inline constexpr std::uint16_t JOB_LD_READ = 17;
inline constexpr std::uint16_t JOB_MEM_READ = 18;
inline constexpr std::uint16_t JOB_MOH_ERASE = 19;
inline constexpr std::uint16_t JOB_LD_ERASE = 20;
inline constexpr std::uint16_t JOB_LD_WRITE_RAW = 21;
inline constexpr std::uint16_t JOB_LD_WRITE_CAPI = 22;
inline constexpr std::uint16_t JOB_FLASH_INFO = 26;
inline constexpr std::uint16_t JOB_FLASH_SWITCH = 27;
inline constexpr int JOB_MODE_COUNT = 28;

// Program events.
inline constexpr int EVT_JOB_START = 5000;
inline constexpr int EVT_KFG_SESSION_CANCEL = 5050;  // SET ANL item 24
inline constexpr int EVT_KFG_SESSION_END = 5051;     // GET ANL_KFG_ENDE

extern std::uint16_t g_JobState;
extern int g_HangUpPending;     // release the ISDN call after the frame being handled
extern int g_FwzSessionActive;  // a remote-maintenance session is active
extern int g_ServiceMode;       // entered with the master password
extern int g_PasswordOk;        // the start-up password was accepted
extern int g_KfgReadComplete;   // the read-out's final answer arrived
// The path chosen in the file dialog of the last menu command.
extern char g_PathBuffer[KFG_MAX_PATH];

// Open editing windows and stored dialogs. A count, so a nested dialog cannot clear it for
// the one below it; each window holds a guard for as long as it lives.
extern int g_DialogOpen;
class DialogOpenGuard {
 public:
  DialogOpenGuard() { ++g_DialogOpen; }
  ~DialogOpenGuard() { Release(); }
  DialogOpenGuard(const DialogOpenGuard&) = delete;
  DialogOpenGuard& operator=(const DialogOpenGuard&) = delete;
  void Release() {
    if (held_) --g_DialogOpen;
    held_ = false;
  }

 private:
  bool held_ = true;
};

// MEN number of each job window's title, by mode (0 for the stored windows).
extern const int g_JobTitleIds[JOB_MODE_COUNT];

// Puts every value above back to its start-up state (start-up and tests).
void ResetJobState();
