// Choice texts of the record as language-neutral codes. A "not set" field only loses the
// text that means nothing is set (it becomes empty); a choice field keeps its code in the
// first byte with the next ten bytes cleared.
#include <cstring>

#include "config_model/kfg_record.h"
#include "config_model/text_tables.h"

namespace {

template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::size_t n = std::strlen(text);
  if (n > N - 1) n = N - 1;
  std::memcpy(field, text, n);
  field[n] = '\0';
}

template <std::size_t N>
void NotSet(char (&field)[N], int men, bool encode) {
  if (encode) {
    if (KfgTextIs(field, MenText(men))) field[0] = '\0';
  } else if (field[0] == '\0') {
    CopyText(field, MenText(men));
  }
}

// choices lists the MEN items of codes 0, 1, ...; the last one also takes any other text.
template <std::size_t N, std::size_t M>
void Choice(char (&field)[N], const int (&choices)[M], bool encode) {
  static_assert(N >= 11, "a coded choice clears ten bytes after its code");
  if (encode) {
    std::size_t code = M - 1;
    for (std::size_t i = 0; i + 1 < M; ++i)
      if (KfgTextIs(field, MenText(choices[i]))) {
        code = i;
        break;
      }
    field[0] = static_cast<char>(code);
    std::memset(field + 1, 0, 10);
  } else {
    auto code = static_cast<unsigned char>(field[0]);
    CopyText(field, MenText(choices[code < M ? code : M - 1]));
  }
}

void Slot(SchaltzeitSlot& s, bool encode) {
  NotSet(s.TimeA, 100, encode);
  NotSet(s.TimeB, 100, encode);
  NotSet(s.RwsTimeA, 100, encode);
  NotSet(s.RwsTimeB, 100, encode);
}

constexpr int kClassChoices[] = {181, 145, 230};
constexpr int kAktorStateChoices[] = {300, 301, 302};
constexpr int kAktorFunctionChoices[] = {8, 9, 10, 11, 5};

void CodeRecord(CKfgRecord& r, bool encode) {
  for (CTlnEntry* e : r.TlnEntries) {
    if (!e) continue;
    NotSet(e->OutMsn, 258, encode);
    Choice(e->KlasseText, kClassChoices, encode);
    NotSet(e->Zeit1, 100, encode);
    NotSet(e->Zeit2, 100, encode);
    // Only the first byte is coded; the rest of the field keeps what it held.
    if (encode) {
      e->SonstigesText[0] = KfgTextIs(e->SonstigesText, MenText(205)) ? 0 : 1;
    } else {
      CopyText(e->SonstigesText, MenText(e->SonstigesText[0] == 0 ? 205 : 204));
    }
  }
  for (CAnlUnit* u : r.Units) {
    if (!u) continue;
    if (u->TfeTable) {
      for (TfeEntry& t : u->TfeTable->Entries)
        for (TfeSlot& s : t.Slots) {
          NotSet(s.TimeA, 100, encode);
          NotSet(s.TimeB, 100, encode);
          NotSet(s.SlotText, 100, encode);
        }
    }
    if (u->AlarmData)
      for (auto& state : u->AlarmData->AktorZustand) Choice(state, kAktorStateChoices, encode);
    for (int p = 0; p < KFG_PORT_COUNT; ++p) {
      if (CMsnTable* m = u->MsnTables[p])
        for (MsnEntry& e : m->Entries)
          for (SchaltzeitSlot& s : e.Slots) Slot(s, encode);
      if (CDdiPort* d = u->DdiPorts[p])
        for (SchaltzeitSlot& s : d->Slots) Slot(s, encode);
    }
    for (auto& function : u->AktorFunction) Choice(function, kAktorFunctionChoices, encode);
  }
}

}  // namespace

bool KfgTextIs(const char* field, std::size_t width, const char* text) {
  if (width == 0) return false;
  std::size_t n = std::strlen(text);
  if (n > width - 1) n = width - 1;
  return std::strncmp(field, text, n) == 0 && field[n] == '\0';
}

void EncodeKfgTexts() {
  if (g_KfgRecord) CodeRecord(*g_KfgRecord, true);
}

void DecodeKfgTexts() {
  if (g_KfgRecord) CodeRecord(*g_KfgRecord, false);
}

KfgTextsCoded::KfgTextsCoded() : record_(g_KfgRecord) { EncodeKfgTexts(); }

KfgTextsCoded::~KfgTextsCoded() {
  if (record_ && record_ == g_KfgRecord) DecodeKfgTexts();
}
