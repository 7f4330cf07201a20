// A received answer as the maintenance jobs read it: type, item and the bounded data.
#pragma once
#include <cstdint>

#include "exchange_link/cti_frame.h"

struct MaintAnswer {
  unsigned char Type = 0;
  unsigned char Item = 0;
  const unsigned char* Data = nullptr;
  int Len = 0;  // data bytes actually received

  MaintAnswer(plat::WPARAM wParam, const unsigned char* buf) {
    if (!buf) return;
    Type = buf[CTI_OFS_TYPE];
    Item = buf[CTI_OFS_ITEM];
    Data = buf + CTI_OFS_DATA;
    // A raw block (download mode) is read like a frame: its buffer holds a whole frame's size.
    Len = wParam == CTI_WP_RAW_BLOCK ? (buf[CTI_OFS_N] < CTI_FRAME_MAX_DATA ? buf[CTI_OFS_N] : CTI_FRAME_MAX_DATA)
                                     : CtiFrameDataLen(wParam, buf);
  }
  bool Is(unsigned char type, unsigned char item) const { return Type == type && Item == item; }
  // Data byte at the frame offset (10 is the first), 0 beyond what was received.
  unsigned char At(int frameOffset) const {
    const int i = frameOffset - CTI_OFS_DATA;
    return i >= 0 && i < Len ? Data[i] : 0;
  }
  bool Has(int frameOffset) const { return frameOffset - CTI_OFS_DATA < Len; }
};

// Answer types (class ANL).
inline constexpr unsigned char MT_GET_ANSWER = 0x18;
inline constexpr unsigned char MT_SET_ANSWER = 0x19;
inline constexpr unsigned char MT_DEL_ANSWER = 0x1B;
inline constexpr unsigned char MT_GET_ERROR = 0x1C;
inline constexpr unsigned char MT_SET_ERROR = 0x1D;
inline constexpr unsigned char MT_DEL_REQUEST = 0x13;
// Items.
inline constexpr unsigned char MI_VERSION = 3;
inline constexpr unsigned char MI_ITEM0C = 12;
inline constexpr unsigned char MI_CHECKSUM = 25;
inline constexpr unsigned char MI_CHECK = 26;
inline constexpr unsigned char MI_ERRLOG = 27;
inline constexpr unsigned char MI_MEMORY = 44;
inline constexpr unsigned char MI_FLASH_BANK = 45;
inline constexpr unsigned char MI_FLASH_CHECK = 46;
inline constexpr unsigned char MI_DOWNLOAD = 47;
// Version answer: release number (low byte first), texts, the flash mark.
inline constexpr int VER_OFS_RELEASE = 10, VER_OFS_TEXT = 14, VER_OFS_COUNTRY = 34, VER_OFS_OEM = 39,
                     VER_OFS_FLASH = 51;

// The flash bank an item-45 answer names: 0 or 1, or -1 when the answer names none (too short
// or out of range), which counts as an error answer.
inline int FlashBankOf(const MaintAnswer& a) { return a.Has(CTI_OFS_DATA) && a.At(CTI_OFS_DATA) <= 1 ? a.At(CTI_OFS_DATA) : -1; }

#include <string>
class CJobWindow;
// Shared by the serial and the ISDN download and the flash window (memory_jobs.cpp).
bool FlashAnswer(CJobWindow* job, const MaintAnswer& a);
std::string VersionText(const MaintAnswer& a);
std::string CountryText(const MaintAnswer& a);
std::string OemText(const MaintAnswer& a);
std::uint32_t ReleaseOf(const MaintAnswer& a);
bool FlashMarked(const MaintAnswer& a);
// Whether the version answer has started the firmware download (its header is read). Only
// the first one starts it: a repeated one would take image bytes for the header, and every
// block after it would go in shifted.
bool LdDownloadBegun(CJobWindow* job);

// A memory read writes beside the chosen file and puts it in place only when the whole
// range arrived (maintenance_files.cpp).
int OpenJobTempFile(CJobWindow* job);  // 1, or 0 with the job told why
bool CommitJobTempFile(CJobWindow* job);
void DiscardJobTempFile(CJobWindow* job);
