// The .cfg reader and writer. Every field goes through one field list per block, walked by a
// writer or a reader, so the two cannot disagree about an offset; the in-memory structs have
// padding and host byte order, so nothing is copied as a whole struct.
#include "config_model/kfg_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "kit/encoding.h"
#include "platform/files.h"

namespace {

// Unit 1's flags follow unit 0's, so with four ports each unit has ten 4-byte flags, 40 bytes in
// all.
constexpr int kPartFlags = 2 + 2 * KFG_PORT_COUNT;  // door intercoms, alarm, MSN x4, DDI x4

// Writes fields in file order at p.
struct Out {
  // Out does no bounds check; its callers first size the buffer, Append by resizing and BuildFile
  // by allocating the whole fixed part.
  unsigned char* p;
  void U8(std::uint8_t v) { *p++ = v; }
  // Values are written least significant byte first, whatever the host's byte order.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  // The cast keeps the two's-complement bits, so -1 is written as four 0xFF bytes and In::I32
  // reads it back as -1.
  void I32(int v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void Ch(char v) { U8(static_cast<std::uint8_t>(v)); }
  void Bytes(const char* t, std::size_t n) {
    std::memcpy(p, t, n);
    p += n;
  }
  // Copies all N bytes of the array, including any bytes after the text's NUL, so every text field
  // has its full fixed width.
  template <std::size_t N>
  void Text(const char (&t)[N]) {
    Bytes(t, N);
  }
};

// Reads the same fields; every text gets its NUL in its last byte.
struct In {
  // In has no bounds check of its own; LoadKfgFile compares the file size with KfgAnnouncedSize
  // before anything is read.
  const unsigned char* p;
  void U8(std::uint8_t& v) { v = *p++; }
  void U16(std::uint16_t& v) {
    v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    p += 2;
  }
  void I32(int& v) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    p += 4;
    v = static_cast<int>(u);
  }
  void Ch(char& v) { v = static_cast<char>(*p++); }
  void Bytes(char* t, std::size_t n) {
    std::memcpy(t, p, n);
    p += n;
  }
  // The forced NUL keeps a text that fills its field in the file inside its array when it is later
  // read as a C string.
  template <std::size_t N>
  void Text(char (&t)[N]) {
    Bytes(t, N);
    t[N - 1] = '\0';
  }
};

// S is the block's type, const for the writer.
template <class IO, class S>
void AvaFields(IO& io, S (&ava)[AVA_PROFILE_COUNT]) {
  for (auto& a : ava) io.Bytes(a, AVA_FLAG_COUNT);  // flags, not texts: no NUL
}

// Used by both MsnFields and DdiFields for every switching-time slot, so its width counts once per
// slot in both stored sizes.
template <class IO, class S>
void SchaltzeitFields(IO& io, S& s) {
  io.I32(s.ProfileA);
  io.I32(s.ProfileB);
  io.I32(s.RwsProfileA);
  io.I32(s.RwsProfileB);
  io.Text(s.TimeA);
  io.Text(s.TimeB);
  io.Text(s.RwsTimeA);
  io.Text(s.RwsTimeB);
}

// Field order here is the file layout for both reading and writing. Reordering keeps reader and
// writer in step but moves every later offset, and the asserts in BuildFile and Take catch only a
// change in total length.
template <class IO, class S>
void SystemFields(IO& io, S& s) {
  io.I32(s.TlnCount);
  io.I32(s.FirmenEin);
  io.I32(s.FernAktor);
  io.I32(s.GebuehrErf);
  io.I32(s.MohMode);
  io.U8(s.Anlagenart);
  io.U8(s.AnlLanguage);
  for (auto& n : s.TlnNumbers) io.Text(n);
  io.Text(s.Lkz);
  io.Text(s.Okz);
  io.Text(s.PttText);
  io.Text(s.AnlCode);
  io.Text(s.PttRate);
  io.Text(s.FirmaCode);
  io.Text(s.HauptRnr);
  io.Text(s.Firma2Code);
  io.Text(s.FwzCode);
  for (auto& list : s.FreiNrList)
    for (auto& n : list) io.Text(n);
  for (auto& f : s.FirmaEntry) {
    io.I32(f.Reserves9899);
    io.Text(f.LogoText);
  }
  for (auto& x : s.X31Entry) {
    io.Text(x.Mode);
    for (auto& pr : x.Pairs) {
      io.Text(pr.From);
      io.Text(pr.To);
    }
  }
  // The pointer list lets both virtual-extension records share one field list; for the reader S is
  // non-const, so writing through v is allowed.
  for (auto* v : {&s.VirtTln, &s.VirtTln2}) {
    io.Text(v->Rnr);
    io.Text(v->Pin);
  }
  for (auto& g : s.Rufgruppe) {
    io.Text(g.Rnr);
    io.Bytes(g.Members, AVA_FLAG_COUNT);
  }
  for (auto& c : s.ChefSekEntry) {
    io.Text(c.SekRnr);
    io.I32(c.SekAktiv);
    io.U8(c.SekNrA);
    io.U8(c.SekNrB);
    io.Text(c.Chef1Rnr);
    io.I32(c.Chef1Aktiv);
    io.U8(c.Chef1Nr);
    io.Text(c.Chef2Rnr);
    io.I32(c.Chef2Aktiv);
    io.U8(c.Chef2Nr);
  }
  io.Ch(s.ZenRnr);
  io.U8(s.ZenRnrFlag);
  for (auto& r : s.Reserved) io.U8(r);
}

template <class IO, class S>
void EntryFields(IO& io, S& e) {
  io.I32(e.Firma);
  io.I32(e.TlnTyp);
  io.I32(e.RechteKlasse);
  io.Text(e.KlasseText);
  for (auto& f : e.FeatureFlags) io.I32(f);
  io.I32(e.Reserved1);
  io.I32(e.UmlSofortAktiv);
  io.Text(e.UmlSofortRnr);
  io.I32(e.UmlBesetztAktiv);
  io.Text(e.UmlBesetztRnr);
  io.I32(e.UmlZeitAktiv);
  io.Text(e.UmlZeitRnr);
  io.Text(e.UmlDelay);
  io.Text(e.OutMsn);
  io.I32(e.SonstigesMode);
  for (auto& f : e.OrgGroupFlags) io.I32(f);
  io.Text(e.HotlineRnr);
  io.Text(e.HotlineDelay);
  io.Text(e.Zeit1);
  io.Text(e.Zeit2);
  for (auto& f : e.WeekdayFlags) io.I32(f);
  io.Text(e.GebFaktor);
  io.Text(e.GebLimit);
  io.I32(e.GebCounter);
  io.I32(e.GebReset);
  io.Text(e.MeteringPulse);
  io.I32(e.GebInfo);
  io.I32(e.GebAnrufe);
  io.I32(e.GebGespraeche);
  io.I32(e.GebVerbindung);
  io.I32(e.GebZiel);
  io.Text(e.SonstigesText);
}

// The widths written here, ModelCode as 16 bits and the rest as 32-bit values or stored records,
// must sum to the static_assert in anl_unit.cpp. Role is read back here as well, so it overwrites
// the role the reader's constructor was given.
template <class IO, class S>
void UnitFields(IO& io, S& u) {
  io.I32(u.Role);
  io.U16(u.ModelCode);
  io.I32(u.AnalogCount);
  io.I32(u.IsdnPortCount);
  io.I32(u.TfeCount);
  for (auto& port : u.Ports) {
    io.I32(port.Present);
    io.U8(port.Kind);
  }
  io.I32(u.Rs232Count);
  for (auto& r : u.Rs232) {
    io.I32(r.Service);
    io.I32(r.BaudCode);
  }
  io.I32(u.AktorCount);
  for (auto& a : u.AktorState) io.I32(a);
  for (auto& f : u.AktorFunction) io.Text(f);
}

template <class IO, class S>
void TfeFields(IO& io, S& t) {
  for (auto& e : t.Entries) {
    io.I32(e.Reserved1);
    io.Text(e.TfeNumber);
    AvaFields(io, e.Ava);
    io.Text(e.RingDuration);
    for (auto& s : e.Slots) {
      io.I32(s.ProfileA);
      io.I32(s.ProfileB);
      io.I32(s.ExtraA);
      io.I32(s.ExtraB);
      io.Text(s.TimeA);
      io.Text(s.TimeB);
      io.Text(s.SlotText);
    }
  }
}

template <class IO, class S>
void AlarmFields(IO& io, S& a) {
  io.I32(a.AlarmWahl);
  io.I32(a.AlarmAktiv);
  for (auto& r : a.AlarmRnr) io.Text(r);
  io.Text(a.AlarmDelay);
  io.Text(a.AlarmUus);
  for (auto& z : a.AktorZustand) io.Text(z);
  for (auto& d : a.AlarmDauer) io.Text(d);
  for (auto& w : a.AlarmZeit) {
    io.Text(w.From);
    io.Text(w.To);
  }
}

template <class IO, class S>
void MsnFields(IO& io, S& m) {
  for (auto& e : m.Entries) {
    io.Text(e.Msn);
    io.I32(e.Rhythm);
    io.I32(e.OnBusy);
    io.I32(e.OnCw);
    AvaFields(io, e.Ava);
    for (auto& s : e.Slots) SchaltzeitFields(io, s);
  }
}

template <class IO, class S>
void DdiFields(IO& io, S& d) {
  io.Text(d.Number);
  io.I32(d.Rhythm);
  io.I32(d.DigitMode);
  io.I32(d.OnBusy);
  io.I32(d.OnCw);
  for (auto& t : d.Targets) io.Text(t);
  AvaFields(io, d.Ava);
  for (auto& s : d.Slots) SchaltzeitFields(io, s);
}

// Appends one block of size bytes written by fields.
template <class S, class F>
void Append(std::string& file, const S& block, std::size_t size, F fields) {
  const std::size_t at = file.size();
  file.resize(at + size, '\0');
  Out out{reinterpret_cast<unsigned char*>(file.data()) + at};
  fields(out, block);
  assert(out.p == reinterpret_cast<unsigned char*>(file.data()) + at + size);
}

// Reads one block of size bytes at pos into block and advances pos.
template <class S, class F>
void Take(std::string_view file, std::size_t& pos, S& block, std::size_t size, F fields) {
  In in{reinterpret_cast<const unsigned char*>(file.data()) + pos};
  fields(in, block);
  pos += size;
  assert(in.p == reinterpret_cast<const unsigned char*>(file.data()) + pos);
}

// The caller must guarantee at+4 bytes; LoadKfgFile only calls this after checking the fixed
// part's length.
std::uint32_t U32At(std::string_view file, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
  return u;
}

void PutU32(std::string& image, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(v >> (8 * i));
}

bool Flag(std::string_view file, std::size_t at) { return U32At(file, at) != 0; }

// For example unit 1's MSN flag for port 0 (part 2) lies at KFG_FILE_PART_FLAG_OFFSET + 4*(10+2),
// which is 48 bytes past the start.
std::size_t PartFlagAt(int unitIndex, int part) {
  return KFG_FILE_PART_FLAG_OFFSET + 4 * (kPartFlags * unitIndex + part);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Counts and indexes a file can hold anything in, brought into the ranges the program indexes
// with.
void ClampLoaded(CKfgRecord& r) {
  // An out-of-range TlnCount becomes room for both units when a second unit exists, otherwise for
  // one. A language above 14 becomes the default, and a Firma other than 0 or 1 becomes 0.
  KfgSystemData& s = r.KfgSystemBlock;
  if (s.TlnCount < 0 || s.TlnCount > 2 * KFG_UNIT_SLOTS)
    s.TlnCount = r.Units[1] ? 2 * KFG_UNIT_SLOTS : KFG_UNIT_SLOTS;
  if (s.AnlLanguage > 14) s.AnlLanguage = KFG_DEFAULT_LANGUAGE;
  for (CTlnEntry* e : r.TlnEntries)
    if (e && (e->Firma < 0 || e->Firma > 1)) e->Firma = 0;
  for (int i = 0; i < 2; ++i) {
    CAnlUnit* u = r.Units[i];
    if (!u) continue;
    // An unknown role is rebuilt from the unit's place: unit 1 is the slave, and unit 0 is master
    // when unit 1 exists, else single.
    if (u->Role != UNIT_ROLE_MASTER && u->Role != UNIT_ROLE_SLAVE && u->Role != UNIT_ROLE_SINGLE)
      u->Role = i == 1 ? UNIT_ROLE_SLAVE : r.Units[1] ? UNIT_ROLE_MASTER : UNIT_ROLE_SINGLE;
    u->AnalogCount = Clamp(u->AnalogCount, 0, 10);
    u->IsdnPortCount = Clamp(u->IsdnPortCount, 0, KFG_PORT_COUNT);
    u->TfeCount = Clamp(u->TfeCount, 0, 2);
    u->Rs232Count = Clamp(u->Rs232Count, 0, 2);
    u->AktorCount = Clamp(u->AktorCount, 0, 2);
  }
}

// The fixed part and the unit parts of r, its texts coded.
std::string BuildFile(const CKfgRecord& r) {
  // Bytes 19 and 20 hold the version, low byte first. Absent entry slots stay zeros in the fixed
  // part, and the units are appended in the order 0, 1, the order LoadKfgFile reads them in.
  std::string file(KFG_FILE_FIXED_SIZE, '\0');
  std::memcpy(file.data(), KFG_FILE_HEADER, sizeof KFG_FILE_HEADER);
  file[19] = static_cast<char>(KFG_FILE_VERSION & 0xFF);
  file[20] = static_cast<char>(KFG_FILE_VERSION >> 8);
  auto* base = reinterpret_cast<unsigned char*>(file.data());
  Out sys{base + KFG_FILE_SYSTEM_OFFSET};
  SystemFields(sys, r.KfgSystemBlock);
  assert(sys.p == base + KFG_FILE_SYSTEM_OFFSET + KfgSystemData::STORED_SIZE);
  for (int s = 0; s < KFG_SLOT_COUNT; ++s) {
    const CTlnEntry* e = r.TlnEntries[s];
    PutU32(file, KFG_FILE_ENTRY_FLAG_OFFSET + 4 * s, e ? 1 : 0);
    if (!e) continue;
    Out out{base + KFG_FILE_ENTRY_OFFSET + CTlnEntry::STORED_SIZE * s};
    EntryFields(out, *e);
    assert(out.p == base + KFG_FILE_ENTRY_OFFSET + CTlnEntry::STORED_SIZE * (s + 1));
  }
  for (int i = 0; i < 2; ++i) SetKfgUnitFlags(file, r.Units[i], i);
  for (const CAnlUnit* u : r.Units)
    if (u) WriteKfgUnit(file, *u);
  return file;
}

// The nothrow form turns an allocation failure into nullptr, which ReadFile reports as no memory
// instead of throwing.
char* NewBytes(std::size_t size) { return new (std::nothrow) char[size]; }
KfgAllocateFn g_Allocate = NewBytes;

// Closes the file on every way out of the reading.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) plat::CurrentFileSystem().Close(fd);
  }
};

// Reads the whole file, at most one byte more than the largest valid one; false with a
// message when it cannot. A named pipe, a device or a folder is refused before it can block,
// and a file too large for a configuration before anything is read or allocated for it.
bool ReadFile(const char* path, std::string& data) {
  plat::FileSystem& fs = plat::CurrentFileSystem();
  // OpenInputFile is given the largest valid size; a failure with EFBIG is reported as a bad
  // format, and any other failure as a file that cannot be read.
  const OpenFile file{plat::OpenInputFile(path, KFG_FILE_MAX_SIZE)};
  if (file.fd < 0) {
    if (errno == EFBIG) KfgReportText(KFG_MSG_ERROR, KFG_TEXT_BAD_FORMAT);
    else KfgReportMsg(KFG_MSG_ERROR, 104, kit::FileNameText(path).c_str());
    return false;
  }
  struct stat st{};
  if (fs.Fstat(file.fd, &st) != 0 || st.st_size < 0) {
    KfgReportText(KFG_MSG_ERROR, KFG_TEXT_BAD_SIZE);
    return false;
  }
  // One byte more than the size, so that a file that grew meanwhile is seen as too long.
  const std::size_t room = static_cast<std::size_t>(st.st_size) + 1;
  const std::unique_ptr<char[]> bytes(g_Allocate(room));
  if (!bytes) {
    KfgReportText(KFG_MSG_ERROR, KFG_TEXT_NO_MEMORY);
    return false;
  }
  std::size_t got = 0;
  // EINTR retries the read, and a zero-length read ends it. If got reaches room, the file holds
  // more than fstat reported, and the extra byte remains in data for the later checks.
  while (got < room) {
    const ssize_t n = fs.Read(file.fd, bytes.get() + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      KfgReportMsg(KFG_MSG_ERROR, 104, kit::FileNameText(path).c_str());
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.assign(bytes.get(), got);
  return true;
}

}  // namespace

// A null unit clears its presence flag and all of its part flags. Each part flag is 1 only when
// that table is attached.
void SetKfgUnitFlags(std::string& image, const CAnlUnit* unit, int unitIndex) {
  PutU32(image, KFG_FILE_UNIT_OFFSET + 4 * unitIndex, unit ? 1 : 0);
  PutU32(image, PartFlagAt(unitIndex, 0), unit && unit->TfeTable ? 1 : 0);
  PutU32(image, PartFlagAt(unitIndex, 1), unit && unit->AlarmData ? 1 : 0);
  for (int p = 0; p < KFG_PORT_COUNT; ++p) {
    PutU32(image, PartFlagAt(unitIndex, 2 + p), unit && unit->MsnTables[p] ? 1 : 0);
    PutU32(image, PartFlagAt(unitIndex, 2 + KFG_PORT_COUNT + p), unit && unit->DdiPorts[p] ? 1 : 0);
  }
}

// Block order is unit, door intercoms, alarm, then MSN and DDI alternating per port; ReadKfgUnit
// and KfgAnnouncedSize walk the same order.
void WriteKfgUnit(std::string& file, const CAnlUnit& u) {
  auto unit = [](Out& o, const CAnlUnit& b) { UnitFields(o, b); };
  auto tfe = [](Out& o, const CTfeTable& b) { TfeFields(o, b); };
  auto alarm = [](Out& o, const CAlarmData& b) { AlarmFields(o, b); };
  auto msn = [](Out& o, const CMsnTable& b) { MsnFields(o, b); };
  auto ddi = [](Out& o, const CDdiPort& b) { DdiFields(o, b); };
  Append(file, u, CAnlUnit::STORED_SIZE, unit);
  if (u.TfeTable) Append(file, *u.TfeTable, CTfeTable::STORED_SIZE, tfe);
  if (u.AlarmData) Append(file, *u.AlarmData, CAlarmData::STORED_SIZE, alarm);
  for (int p = 0; p < KFG_PORT_COUNT; ++p) {
    if (u.MsnTables[p]) Append(file, *u.MsnTables[p], CMsnTable::STORED_SIZE, msn);
    if (u.DdiPorts[p]) Append(file, *u.DdiPorts[p], CDdiPort::STORED_SIZE, ddi);
  }
}

// Only an error text starting with "cannot create" selects message 79; any other failure gives
// 105. Returns 1 on success and 0 after reporting.
int WriteKfgFile(const std::string& file, const char* path) {
  std::string error;
  if (plat::AtomicSave(path, file, &error)) return 1;
  // The save's first step creates the new file beside the old one: failing there is the
  // file that cannot be created; any later failure is a write that failed.
  const bool notCreated = error.rfind("cannot create", 0) == 0;
  KfgReportMsg(KFG_MSG_ERROR, notCreated ? 79 : 105, kit::FileNameText(path).c_str());
  return 0;
}

// Returns 0 when the fixed part itself is missing. Otherwise it adds the sizes of the blocks whose
// flags are set: one unit with a door-intercom table and port 0's MSN table announces
// KFG_FILE_FIXED_SIZE + CAnlUnit::STORED_SIZE + CTfeTable::STORED_SIZE + CMsnTable::STORED_SIZE.
std::size_t KfgAnnouncedSize(std::string_view file) {
  if (file.size() < KFG_FILE_FIXED_SIZE) return 0;
  std::size_t size = KFG_FILE_FIXED_SIZE;
  for (int i = 0; i < 2; ++i) {
    if (!Flag(file, KFG_FILE_UNIT_OFFSET + 4 * i)) continue;
    size += CAnlUnit::STORED_SIZE;
    if (Flag(file, PartFlagAt(i, 0))) size += CTfeTable::STORED_SIZE;
    if (Flag(file, PartFlagAt(i, 1))) size += CAlarmData::STORED_SIZE;
    for (int p = 0; p < KFG_PORT_COUNT; ++p) {
      if (Flag(file, PartFlagAt(i, 2 + p))) size += CMsnTable::STORED_SIZE;
      if (Flag(file, PartFlagAt(i, 2 + KFG_PORT_COUNT + p))) size += CDdiPort::STORED_SIZE;
    }
  }
  return size;
}

std::size_t ReadKfgUnit(std::string_view file, std::size_t pos, int unitIndex, CKfgRecord& record) {
  // An absent unit consumes nothing, so the next unit starts at the same pos.
  if (!Flag(file, KFG_FILE_UNIT_OFFSET + 4 * unitIndex)) return pos;
  const bool pair = Flag(file, KFG_FILE_UNIT_OFFSET + 4);
  auto* u = new CAnlUnit(unitIndex == 1 ? UNIT_ROLE_SLAVE : pair ? UNIT_ROLE_MASTER : UNIT_ROLE_SINGLE);
  // The record takes the unit before its blocks are read, so the record owns it and each table
  // attached to it.
  record.Units[unitIndex] = u;
  Take(file, pos, *u, CAnlUnit::STORED_SIZE, [](In& i, CAnlUnit& b) { UnitFields(i, b); });
  if (Flag(file, PartFlagAt(unitIndex, 0))) {
    u->TfeTable = new CTfeTable();
    Take(file, pos, *u->TfeTable, CTfeTable::STORED_SIZE, [](In& i, CTfeTable& b) { TfeFields(i, b); });
  }
  if (Flag(file, PartFlagAt(unitIndex, 1))) {
    u->AlarmData = new CAlarmData();
    Take(file, pos, *u->AlarmData, CAlarmData::STORED_SIZE, [](In& i, CAlarmData& b) { AlarmFields(i, b); });
  }
  for (int p = 0; p < KFG_PORT_COUNT; ++p) {
    if (Flag(file, PartFlagAt(unitIndex, 2 + p))) {
      u->MsnTables[p] = new CMsnTable();
      Take(file, pos, *u->MsnTables[p], CMsnTable::STORED_SIZE, [](In& i, CMsnTable& b) { MsnFields(i, b); });
    }
    if (Flag(file, PartFlagAt(unitIndex, 2 + KFG_PORT_COUNT + p))) {
      u->DdiPorts[p] = new CDdiPort();
      Take(file, pos, *u->DdiPorts[p], CDdiPort::STORED_SIZE, [](In& i, CDdiPort& b) { DdiFields(i, b); });
    }
  }
  return pos;
}

// A null fn restores the default allocator; the previous allocator is returned, or nullptr when it
// was the default.
KfgAllocateFn SetKfgAllocator(KfgAllocateFn fn) {
  KfgAllocateFn old = g_Allocate;
  g_Allocate = fn ? fn : NewBytes;
  return old == NewBytes ? nullptr : old;
}

namespace {
// The image built at the last load or save; KfgChangedSinceNoted compares a fresh image against
// it.
std::string g_NotedImage;  // GUI thread only
std::string CurrentImage() { return g_KfgRecord ? BuildFile(*g_KfgRecord) : std::string(); }
}  // namespace

void KfgNoteUnchanged() { g_NotedImage = CurrentImage(); }
// Builds the whole image on every call and compares it byte for byte; with no record both sides
// are empty strings.
bool KfgChangedSinceNoted() { return CurrentImage() != g_NotedImage; }

int SaveKfgFile() {
  if (!g_KfgRecord || g_KfgRecord->KfgFileName[0] == '\0') return 0;
  int written = 0;
  {
    // The inner block ends before KfgNoteUnchanged, so the noted image is built outside the
    // KfgTextsCoded object's life, as the images KfgChangedSinceNoted builds are.
    const KfgTextsCoded coded;
    const std::string file = BuildFile(*g_KfgRecord);
    written = WriteKfgFile(file, g_KfgRecord->KfgFileName);
  }
  if (written) KfgNoteUnchanged();
  return written;
}

int LoadKfgFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  std::string data;
  if (!ReadFile(path, data)) return 0;
  if (data.empty()) {
    KfgReportMsg(KFG_MSG_ERROR, 802);  // KFG_MSG_EMPTY_FILE
    return 0;
  }
  const std::string_view file(data);
  // A file shorter than its fixed part, or than the parts its flags announce, is not one of
  // ours; trailing bytes are ignored.
  if (file.size() < KFG_FILE_FIXED_SIZE || std::memcmp(file.data(), KFG_FILE_HEADER, sizeof KFG_FILE_HEADER) != 0 ||
      static_cast<unsigned char>(file[19]) != (KFG_FILE_VERSION & 0xFF) ||
      static_cast<unsigned char>(file[20]) != (KFG_FILE_VERSION >> 8) || file.size() > KFG_FILE_MAX_SIZE ||
      file.size() < KfgAnnouncedSize(file)) {
    KfgReportText(KFG_MSG_ERROR, KFG_TEXT_BAD_FORMAT);
    return 0;
  }

  // Built beside the current record, which stays until the new one is complete.
  auto fresh = std::make_unique<CKfgRecord>();
  SetText(fresh->KfgFileName, path);
  // The system block and the entries lie at fixed offsets; the unit blocks follow the fixed part.
  std::size_t at = KFG_FILE_SYSTEM_OFFSET;
  Take(file, at, fresh->KfgSystemBlock,
       KfgSystemData::STORED_SIZE, [](In& i, KfgSystemData& b) { SystemFields(i, b); });
  for (int s = 0; s < KFG_SLOT_COUNT; ++s) {
    if (!Flag(file, KFG_FILE_ENTRY_FLAG_OFFSET + 4 * s)) continue;
    fresh->TlnEntries[s] = new CTlnEntry();
    // Each entry is read from its own fixed offset, so absent slots in between need no skipping.
    at = KFG_FILE_ENTRY_OFFSET + CTlnEntry::STORED_SIZE * s;
    Take(file, at, *fresh->TlnEntries[s], CTlnEntry::STORED_SIZE, [](In& i, CTlnEntry& b) { EntryFields(i, b); });
  }
  std::size_t pos = ReadKfgUnit(file, KFG_FILE_FIXED_SIZE, 0, *fresh);
  // Unit 1 starts where unit 0's blocks ended, or at the fixed part's end when unit 0 is absent.
  ReadKfgUnit(file, pos, 1, *fresh);
  ClampLoaded(*fresh);

  // The old record is deleted only here, once the new one is fully read and clamped; every earlier
  // return leaves it in place.
  delete g_KfgRecord;
  g_KfgRecord = fresh.release();
  // Runs after the swap, so it works on the newly loaded record.
  DecodeKfgTexts();
  KfgNoteUnchanged();
  return 1;
}
