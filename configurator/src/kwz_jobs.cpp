/*
 * Reads and writes the exchange's ORG_RNR_FA table against the phone book. The read job starts
 * once ANL_KFG_START is answered and then asks for blocks of ten indices. DecodeOrgRnrFa turns
 * each answer into book entries through AddKwzToTelb, which records in g_ReadGave which entry each
 * index went to. After the last block the session ends and RemoveDuplicateKwz settles clashes in
 * favour of those read entries. The write job opens the data phase, deletes the whole table and
 * sends the book's entries one at a time, each answer triggering the next, before data end and end
 * go out.
 */
#include "configurator/kwz_jobs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/language_tables.h"
#include "common/telb_book.h"
#include "config_model/kfg_record.h"
#include "configurator/job_window.h"
#include "configurator/main_window.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_requests.h"

namespace {

// An answer holds a two-byte start index and then ten records of a length byte followed by packed
// digits.
constexpr int ANSWER_INDEX_OFS = CTI_OFS_DATA + 2;    // start index, high byte first
constexpr int ANSWER_NUMBERS_OFS = CTI_OFS_DATA + 4;  // ten [length][packed digits]
constexpr int NUMBER_MAX_BYTES = 12;                  // 24 digits
constexpr unsigned char CTI_SET_ANSWER_ORG = CtiType(K_CTI_ORG, K_CTI_SET) | CTI_ANSWER;
constexpr unsigned char CTI_DEL_ANSWER_ORG = CtiType(K_CTI_ORG, K_CTI_DEL) | CTI_ANSWER;

// The entries this read gave each index to (RemoveDuplicateKwz keeps those).
const TelbEntry* g_ReadGave[KWZ_TABLE_SIZE];

// A book is created on first use when none exists.
TelbBook& Book() { return g_TelbBook ? *g_TelbBook : CreateTelbBook(); }
bool KwzValid(int kwz) { return kwz >= KWZ_FIRST && kwz <= KWZ_LAST; }

void Finish(CJobWindow* job, int msg) {
  if (job) job->SessionOpen = 0;
  FinishJob(job, msg);
}

void JobReadOrgRnrFa(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  if (!job || job->Done || !buf) return;
  const unsigned char type = buf[CTI_OFS_TYPE], item = buf[CTI_OFS_ITEM];
  if (item == ANL_KFG_START && type == CTI_ANSWER_ANL) {
    ShowElemInfo(job, "ANL_KFG_START");
    job->ItemIndex = 0;
    // Clearing the record stops entries from an earlier read from winning duplicates in this one.
    for (auto& g : g_ReadGave) g = nullptr;
    CtiGetOrgRnrFa(ORG_RNR_FA_SPEED_DIAL, 0, 0);
    return;
  }
  if (item == ANL_KFG_START && type == CTI_ERROR_ANL) {
    ShowElemInfo(job, "ANL_KFG_START Error");
    return;
  }
  // The exchange marks an index it has no numbers for as an error: the answer counts all the same.
  if ((type & ~CTI_ERROR) != CTI_ANSWER_ORG || item != ORG_RNR_FA) return;
  ShowElemInfo(job, "ORG_RNR_FA (%d)", job->ItemIndex);
  const int len = CtiFrameDataLen(wParam, buf);
  // An answer too short to carry an index decodes nothing but still advances, so the read goes on
  // to the next block.
  if (len >= 4) DecodeOrgRnrFa(job, ReadU16BE(buf + ANSWER_INDEX_OFS), buf + ANSWER_NUMBERS_OFS, len - 4);
  // Requests go out for indices 0, 10, 20 and so on until KWZ_TABLE_SIZE is reached.
  job->ItemIndex += 10;
  if (job->ItemIndex < KWZ_TABLE_SIZE) {
    CtiGetOrgRnrFa(ORG_RNR_FA_SPEED_DIAL, 0, job->ItemIndex);
    return;
  }
  FinishJob(job, 61);
  CtiGetAnlKfgEnde();
  job->SessionOpen = 0;
  RemoveDuplicateKwz(job);
}

void SendNextKwz(CJobWindow* job) {
  char dial[64];
  // A number that does not go out is passed over; waiting for its answer would stall the rest.
  while (int kwz = NextKwzToSend(job->ItemIndex, dial, sizeof dial)) {
    // The exchange is addressed by the index counted from KWZ_FIRST.
    if (CtiSetOrgRnrFaEntry(ORG_RNR_FA_SPEED_DIAL, 0, kwz - KWZ_FIRST, dial) > 0) {
      ShowElemInfo(job, "ORG_RNR_FA (%d)", kwz);
      return;
    }
    ShowElemInfo(job, "ORG_RNR_FA (%d) Error", kwz);
  }
  CtiGetAnlKfgDataEnde();
}

void JobWriteOrgRnrFa(CJobWindow* job, plat::WPARAM, const unsigned char* buf) {
  if (!job || job->Done || !buf) return;
  const unsigned char type = buf[CTI_OFS_TYPE], item = buf[CTI_OFS_ITEM];
  if (type == CTI_ANSWER_ANL) {
    switch (item) {
      case ANL_KFG_START:
        ShowElemInfo(job, "ANL_KFG_START");
        CtiGetAnlKfgDataStart();
        return;
      case ANL_KFG_DATA_START:
        ShowElemInfo(job, "ANL_KFG_START");
        // The whole table is deleted first, so indices the book no longer holds end up empty.
        CtiDelOrgRnrFa(ORG_RNR_FA_SPEED_DIAL_DEL, 0, 0, KWZ_TABLE_SIZE - 1);
        ShowElemInfo(job, "DEL_ORG_RNR_FA");
        return;
      case ANL_KFG_DATA_ENDE:
        ShowElemInfo(job, "ANL_KFG_DATA_ENDE");
        CtiGetAnlKfgEnde();
        return;
      case ANL_KFG_ENDE:
        Finish(job, 62);
        return;
      default:
        return;
    }
  }
  if (type == CTI_ERROR_ANL && item == ANL_KFG_START) {
    ShowElemInfo(job, "ANL_KFG_START Error");
  } else if (type == CTI_ERROR_ANL && item == ANL_KFG_DATA_START) {
    ShowElemInfo(job, "ANL_KFG_DATA_START Error");
    CtiGetAnlKfgEnde();
    job->SessionOpen = 0;
  } else if (item == ORG_RNR_FA && type == CTI_DEL_ANSWER_ORG) {
    // Position -1 makes the search start at the book's first entry.
    job->ItemIndex = -1;
    SendNextKwz(job);
  } else if (item == ORG_RNR_FA && (type & ~CTI_ERROR) == CTI_SET_ANSWER_ORG) {
    // A number the exchange refuses costs only that entry.
    if (type != CTI_SET_ANSWER_ORG) ShowElemInfo(job, "ORG_RNR_FA Error");
    SendNextKwz(job);
  }
}

}  // namespace

// The high byte comes first, so 0x01 0x2C gives 300.
std::uint16_t ReadU16BE(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void DecodeOrgRnrFa(CJobWindow* job, int start, const unsigned char* data, int len) {
  int pos = 0;
  for (int i = 0; i < 10 && pos < len; ++i) {
    const int index = start + i;
    const int length = data[pos++];
    const int avail = len - pos;
    // At most 12 bytes are unpacked, to fit text's 24 digits and the terminator.
    const int take = std::min(std::min(length, avail), NUMBER_MAX_BYTES);
    if (length == 0) {
      ShowElemInfo(job, " (%d) (LEER)", index);
    } else {
      char text[25];
      CtiUnpackDigits24(data + pos, take, text);
      // A number cut off by the answer's end or the 24 digits is not the exchange's: a later
      // write would send the shorter one as valid.
      const bool whole = length <= avail && length <= NUMBER_MAX_BYTES;
      if (whole && index >= 0 && index < KWZ_TABLE_SIZE && text[0]) AddKwzToTelb(text, index + KWZ_FIRST);
      ShowElemInfo(job, " (%d) (%s)", index, text);
    }
    // A length running past the data ends decoding, because the next record's start is unknown.
    if (length > avail) break;
    pos += length;
  }
}

void AddKwzToTelb(const char* number, int kwz) {
  if (!number || !*number || !KwzValid(kwz)) return;
  TelbBook& book = Book();
  char text[64];
  std::snprintf(text, sizeof text, "%s", number);
  // The book is searched for the number to decide between updating an entry and appending a new
  // one.
  int found = FindTelbNameByNumber(book, text, sizeof text, 0);
  // A wildcard entry only stands for the number: its Rnr would go out with the '*'.
  if (found >= 0 && std::strchr(book.Order[found]->Rnr, '*')) found = -1;
  TelbEntry* entry = nullptr;
  if (found >= 0) {
    entry = book.Order[found];
    if (entry->Kwz != kwz) {
      entry->Kwz = kwz;
      book.Modified = 1;
    }
  } else {
    TelbEntry e{};
    // New entries are named after their index, such as "Kwz12".
    std::snprintf(e.Name, sizeof e.Name, "Kwz%d", kwz);
    std::snprintf(e.Rnr, sizeof e.Rnr, "%s", number);
    e.Kwz = kwz;
    int position = TelbAppend(book, e);
    if (position < 0) return;  // the book is full: the number is dropped
    entry = book.Order[position];
    book.Modified = 1;
  }
  // This entry is remembered as the one this read gave the index to.
  g_ReadGave[kwz - KWZ_FIRST] = entry;
}

// For each pair of entries sharing a valid Kwz, the one this read did not give the index to loses
// it, and when neither was read the later one in Order loses. Once a itself loses it has no Kwz
// left, so the inner scan stops.
void RemoveDuplicateKwz(CJobWindow* job) {
  TelbBook& book = Book();
  const int n = TelbCount(book);
  bool cleared = false;
  for (int i = 0; i < n; ++i) {
    TelbEntry* a = book.Order[i];
    if (!KwzValid(a->Kwz)) continue;
    for (int k = i + 1; k < n; ++k) {
      TelbEntry* b = book.Order[k];
      if (b->Kwz != a->Kwz) continue;
      TelbEntry* loser = g_ReadGave[a->Kwz - KWZ_FIRST] == b ? a : b;
      loser->Kwz = 0;
      cleared = true;
      if (loser == a) break;
    }
  }
  if (!cleared) return;
  book.Modified = 1;
  ShowJobStatus(job, MsgItem(63));
}

int NextKwzToSend(int& position, char* dial, std::size_t size) {
  TelbBook& book = Book();
  const char* ownLkz = g_KfgRecord ? g_KfgRecord->KfgSystemBlock.Lkz : "";
  // The scan begins after position and stops at the first empty slot in Order.
  for (int p = position + 1; p < TELB_MAX_ENTRIES && book.Order[p]; ++p) {
    const TelbEntry& e = *book.Order[p];
    // An index the exchange does not have would go out as another entry's.
    if (!KwzValid(e.Kwz)) continue;
    std::string lkz = e.Lkz;
    // The own country code prefixes only foreign numbers: with own Lkz "49", Lkz "0043", Okz "01"
    // and Rnr "234" give "00431234", while Lkz "0049" gives "01234".
    std::string withoutZeros = lkz.rfind("00", 0) == 0 ? lkz.substr(2) : lkz;
    std::string out;
    if (!lkz.empty() && ownLkz[0] && withoutZeros != ownLkz)
      out = lkz + (e.Okz[0] == '0' ? e.Okz + 1 : e.Okz);
    else
      out = e.Okz;
    out += e.Rnr;
    // The exchange holds 24 digits a number.
    if (out.size() > 2 * NUMBER_MAX_BYTES) continue;
    std::snprintf(dial, size, "%s", out.c_str());
    position = p;
    return e.Kwz;
  }
  return 0;
}

void RegisterKwzJobs() {
  SetJobHandler(JOB_ORG_RNR_FA_READ, JobReadOrgRnrFa);
  SetJobHandler(JOB_ORG_RNR_FA_WRITE, JobWriteOrgRnrFa);
}
