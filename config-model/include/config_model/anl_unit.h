// One exchange unit: its role, model, the counts the model implies, its four ISDN ports,
// their port tables, the door-intercom table, the alarm data, two serial interfaces and two
// actors; and the model table of the exchange family.
//
// The unit owns its tables. The fields from Role to AktorFunction are the unit's stored
// block (STORED_SIZE bytes), in this order, without gaps.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "config_model/kfg_types.h"
#include "config_model/port_tables.h"

class CKfgRecord;

inline constexpr int UNIT_ROLE_MASTER = 1;
inline constexpr int UNIT_ROLE_SLAVE = 0;
inline constexpr int UNIT_ROLE_SINGLE = -1;

inline constexpr std::uint8_t PORT_KIND_NONE = 0;
inline constexpr std::uint8_t PORT_KIND_MSN = 'R';
inline constexpr std::uint8_t PORT_KIND_MSN_S = 'S';  // counts as an MSN port in table operations
inline constexpr std::uint8_t PORT_KIND_DDI = 'C';
inline constexpr std::uint8_t PORT_KIND_INTERN = 0x12;
inline constexpr std::uint8_t PORT_KIND_LINK_82 = 0x82;  // link set from a master's or single unit's combo
inline constexpr std::uint8_t PORT_KIND_LINK_C2 = 0xC2;  // link set on a slave and by the factory defaults

// The MEN number of a port kind's text. PortKindMen takes the kind as the record holds it (MEN 0
// for any kind not in the table, 'S' among them); WirePortKindMen takes the port-type byte of a
// POR_MODE answer, whose low bit does not count (0x53 is an MSN port there).
int PortKindMen(std::uint8_t kind);
int WirePortKindMen(std::uint8_t code);

inline constexpr int RS232_SERVICE_CTI = 0;
inline constexpr int RS232_SERVICE_PRINTER = 1;
inline constexpr int RS232_ABSENT = -1;

struct PortDesc {
  int Present;
  std::uint8_t Kind;
  static constexpr int STORED_SIZE = 5;
};

struct Rs232Port {
  int Service;   // 0 CTI, 1 printer, -1 absent
  int BaudCode;  // 1 "9600", 2 "2400", 3 "4800"
  static constexpr int STORED_SIZE = 8;
};

// One row of the model table. Door intercoms, actors and serial interfaces share one count.
struct AnlModelInfo {
  std::uint16_t Code;
  int LvfvName;  // LVFV item of the model name
  int Family;    // 52 or 74, 0 for none
  int AnalogCount;
  int IsdnPorts;
  int AuxCount;
};

// The row of a model code, or null for a code outside the family.
const AnlModelInfo* FindModelByCode(int code);

class CAnlUnit {
 public:
  explicit CAnlUnit(int role);
  ~CAnlUnit();
  CAnlUnit(const CAnlUnit&) = delete;
  CAnlUnit& operator=(const CAnlUnit&) = delete;

  // Model by its LVFV name; an unknown name gives 520.
  void SetModelFromText(const char* name);
  // The model's LVFV name, "XXX" for a code outside the family.
  const char* GetModelText() const;
  int IsModel52X() const;
  int IsModel74X() const;

  // Factory settings for the unit's role and model, in the given record (which holds the
  // unit's extension slots and numbers); without an argument in g_KfgRecord, and nothing
  // without a current record. Returns 0.
  // The tables it replaces are kept until ReleaseRetired, since controls of a window being
  // rebuilt may still point into them.
  int SetModelDefaults(CKfgRecord& record);
  int SetModelDefaults();
  // Frees the tables that SetModelDefaults replaced.
  void ReleaseRetired();

  const char* GetPortKindText(int port) const;
  void SetPortKindFromText(const char* text, int port);
  int HasMsn(int port, int msn) const;

  // Ring profiles of the port tables; profile 0-4 selects profiles 1-5, msn the MSN of an MSN
  // port. A missing table, a port of another kind or an index outside the table: nothing.
  void ClearPortProfile(int port, int msn, int profile);
  // Lets the holder of number ring in the profile: the virtual extension, else the first
  // slot below TlnCount with that number, else the first call group with it. A number that
  // nobody holds, or the empty text, changes nothing. Without the record argument it works
  // on g_KfgRecord.
  void AddPortProfileMember(CKfgRecord& record, const char* number, int port, int msn,
                            int profile);
  void AddPortProfileMember(const char* number, int port, int msn, int profile);
  // The same on door intercom tfe (below TfeCount); the member search tries the extension
  // numbers first, then the virtual extension, then the call groups.
  void ClearTfeProfile(int tfe, int profile);
  void AddTfeProfileMember(CKfgRecord& record, const char* number, int tfe, int profile);
  void AddTfeProfileMember(const char* number, int tfe, int profile);

  // Digit mode of a DDI port: MEN 124 for mode 2, else MEN 123; the setter acts only on a
  // port with a CDdiPort and leaves the mode for an unknown text.
  const char* GetDdiDigitModeText(int port) const;
  void SetDdiDigitModeFromText(const char* text, int port);

  // Default call assignment in profile 1 of port 0's MSN table (master or single unit only).
  void SetDefaultMsnAssignment();

  const char* GetRs232ServiceText(int serial) const;
  void SetRs232ServiceFromText(const char* text, int serial);
  const char* GetBaudText(int serial) const;
  void SetBaudFromText(const char* text, int serial);

  CTfeTable* TfeTable = nullptr;
  CAlarmData* AlarmData = nullptr;
  // One pair per port: the MSN table of an MSN port, the DDI port of a DDI port.
  CMsnTable* MsnTables[KFG_PORT_COUNT] = {};
  CDdiPort* DdiPorts[KFG_PORT_COUNT] = {};

  int Role;
  std::uint16_t ModelCode = 0;
  int AnalogCount = 0;
  int IsdnPortCount = 0;
  int TfeCount = 0;
  PortDesc Ports[KFG_PORT_COUNT] = {};
  int Rs232Count = 2;
  Rs232Port Rs232[2] = {};
  int AktorCount = 2;
  int AktorState[2] = {};
  char AktorFunction[2][40];  // MEN 5 (none), 8, 9, 10 or 11

  static constexpr int STORED_SIZE = 150;

 private:
  AvaFlags* PortProfile(int port, int msn, int profile);
  AvaFlags* TfeProfile(int tfe, int profile);

  std::vector<std::unique_ptr<CTfeTable>> RetiredTfe;
  std::vector<std::unique_ptr<CAlarmData>> RetiredAlarm;
  std::vector<std::unique_ptr<CMsnTable>> RetiredMsn;
  std::vector<std::unique_ptr<CDdiPort>> RetiredDdi;
};
