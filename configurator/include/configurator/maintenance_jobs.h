// The maintenance jobs: memory, firmware and music-on-hold transfers, erasing, version,
// checksum and check queries, and the flash window; their menu commands.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "configurator/job_window.h"

// Exchange memory ranges, end exclusive.
inline constexpr std::uint32_t MEM_MOH_START = 0x190000, MEM_MOH_END = 0x1A0000;
inline constexpr std::uint32_t MEM_FLASH_START = 0x200000, MEM_FLASH_END = 0x300000;
inline constexpr std::uint32_t MEM_HIGH_START = 0x100000, MEM_HIGH_END = 0x10E000;
inline constexpr std::uint32_t MEM_LOW_START = 0x00E000, MEM_LOW_END = 0x100000;
inline constexpr int MEM_BLOCK = 128;           // bytes per framed memory request
inline constexpr long LD_HEADER_SIZE = 128;     // the .Ld file's header, read and not sent
inline constexpr long LD_IMAGE_SIZE = 0x100000;
inline constexpr int RAW_BLOCK_DATA = 1792;     // data bytes of a full raw download block
inline constexpr int RAW_BLOCK_BUFFER = 2000;
inline constexpr int RAW_RESENDS = 3;

// The flash window's buttons.
inline constexpr int FLASH_BUTTON_SWITCH = 800;
inline constexpr int FLASH_BUTTON_RESTART = 801;

void JobReadMemory(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobWriteMemory(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void StartLdDownload(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobLdWriteCapi(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
// A raw download cut short by anything but its own end (cancel, no answer, a lost link, the
// program's end): DEL ANL 47 takes the exchange out of download mode while the B channel can
// still carry it, or it would take every later request for firmware. Once per download; true
// when it was sent. After a lost link nothing is sent.
bool LeaveCutShortDownload(const CJobWindow* job, bool linkGone = false);
// The job that asked the exchange into download mode (the one whose words about it these are).
bool OwnsDownloadMode(const CJobWindow* job);
void ForgetDownloadOwner(const CJobWindow* job);  // its window is gone
void JobEraseAnswer(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobShowVersion(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobShowCrc(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobShowCheck(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobFlashInfo(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobFlashSwitch(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
EVENT_TYPE FlashButtonCallback(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);

// Texts of the files that the writing jobs send (MSG_TABELLE), each naming the file.
inline constexpr int MSG_FILE_IS_FOLDER = 700, MSG_FILE_NOT_REGULAR = 701, MSG_FILE_EMPTY = 702,
                     MSG_LD_NO_IMAGE = 703, MSG_MOH_CUT_DATA = 708, MSG_MOH_WRITTEN = 709,
                     MSG_FILE_MISSING = 710, MSG_FILE_NO_ACCESS = 711, MSG_MOH_TOO_LARGE = 712,
                     MSG_LD_TOO_LARGE = 715, MSG_LD_IS_DUMP = 716, MSG_LD_SHORT = 870;

// A file to send, opened and checked as it is chosen: refused with the one text that names it
// and says what is wrong (then not open), or open, perhaps with a question to confirm first.
struct ChosenFile {
  std::FILE* File = nullptr;
  std::string Problem;
  std::string Question;  // Yes/No: send it all the same?
};
// The firmware file, at its start: refused when it is no readable file, empty, no more than a
// header or larger than a header and an image; a question when it is exactly an image (a
// flash dump has no header, so it would go in shifted) or shorter than a whole one.
ChosenFile CheckLdFile(const char* path);
// The music-on-hold file, at its data: refused when it is no readable file, empty, or no
// music the exchange can take; a question when its music ends before its header says.
ChosenFile CheckMohFile(const char* path);
// Shows the refusal or asks the question: the open file to send, or null (nothing open).
std::FILE* ChooseFileToSend(const ChosenFile& chosen);

// Handlers, starters and the menu commands 10181 to 10185.
void RegisterMaintenanceJobs();

// The remote-maintenance session (its start and its end) and ANL item 12 (remote_jobs.cpp).
void JobFwzSession(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void JobAnlItem0C(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void RegisterRemoteJobs();
