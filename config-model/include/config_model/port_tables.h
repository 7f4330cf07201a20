// The call-assignment tables of a unit: the MSN table of an MSN port, the DDI port, the
// door-intercom table and the alarm-call data. Plain data; each constructor sets the
// factory defaults. The unit owns them.
//
// Each class's stored block is its data fields in the order below, without gaps; the
// STORED_SIZE constants are the widths the configuration file gives them.
#pragma once
#include <cstdint>

#include "config_model/kfg_types.h"

// Switching-time slot of an MSN entry or a DDI port.
struct SchaltzeitSlot {
  int ProfileA;
  int ProfileB;
  int RwsProfileA;
  int RwsProfileB;
  char TimeA[10];     // "hh:mm", or MEN 100 = not set
  char TimeB[10];
  char RwsTimeA[10];  // 0 to 120 as a decimal text, or MEN 100
  char RwsTimeB[10];
  static constexpr int STORED_SIZE = 56;
};

// Switching-time slot of a door intercom.
struct TfeSlot {
  int ProfileA;
  int ProfileB;
  int ExtraA;
  int ExtraB;
  char TimeA[10];
  char TimeB[10];
  char SlotText[10];  // MEN 100 = not set
  static constexpr int STORED_SIZE = 46;
};

struct MsnEntry {
  char Msn[25];  // empty = not used
  int Rhythm;
  int OnBusy;
  int OnCw;
  AvaFlags Ava[AVA_PROFILE_COUNT];
  SchaltzeitSlot Slots[KFG_SLOT_DAYS];
  static constexpr int STORED_SIZE = 915;
};

// Switching times as the exchange takes them: packed BCD of the hours or the minutes of a
// time text, 0xFF for a time that is not set (MEN 100) or a slot outside the table.
class CMsnTable {
 public:
  CMsnTable();
  // Of TimeA when first is non-zero, else of TimeB, of slot 0-7 of MSN msn (0-9).
  std::uint8_t GetSlotHourBcd(int first, int msn, int slot) const;
  std::uint8_t GetSlotMinuteBcd(int first, int msn, int slot) const;
  MsnEntry Entries[KFG_MSN_COUNT];
  static constexpr int STORED_SIZE = 9150;
};

class CDdiPort {
 public:
  CDdiPort();
  char Number[13];
  int Rhythm;
  int DigitMode;  // 1 or 2
  int OnBusy;
  int OnCw;
  char Targets[10][3];
  AvaFlags Ava[AVA_PROFILE_COUNT];
  SchaltzeitSlot Slots[KFG_SLOT_DAYS];
  static constexpr int STORED_SIZE = 937;
};

struct TfeEntry {
  int Reserved1;
  char TfeNumber[10];
  AvaFlags Ava[AVA_PROFILE_COUNT];
  char RingDuration[4];
  TfeSlot Slots[KFG_SLOT_DAYS];
  static constexpr int STORED_SIZE = 816;
};

class CTfeTable {
 public:
  CTfeTable();
  // The same on slot 0-7 of door intercom tfe (0-1).
  std::uint8_t GetSlotHourBcd(int first, int tfe, int slot) const;
  std::uint8_t GetSlotMinuteBcd(int first, int tfe, int slot) const;
  TfeEntry Entries[2];
  static constexpr int STORED_SIZE = 1632;
};

struct AlarmZeitWindow {
  char From[6];
  char To[6];
  static constexpr int STORED_SIZE = 12;
};

class CAlarmData {
 public:
  CAlarmData();
  int AlarmWahl;
  int AlarmAktiv;
  char AlarmRnr[3][25];
  char AlarmDelay[4];
  char AlarmUus[33];
  char AktorZustand[2][30];  // MEN 302, 300 or 301
  char AlarmDauer[2][6];
  AlarmZeitWindow AlarmZeit[8];
  static constexpr int STORED_SIZE = 288;
};
