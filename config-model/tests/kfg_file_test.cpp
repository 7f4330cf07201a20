/*
 * Tests saving and loading of the configuration file held in g_KfgRecord. Expected builds the file
 * independently of the writer, from the layout: a fixed part of 32222 bytes with header, presence
 * flags, system block and 81 subscriber entries, then for each present unit a 150-byte block
 * followed by its tables. Saved bytes are compared with that, reloaded and compared again as a
 * record dump. Truncated, oversized and crafted files must be refused without touching the record,
 * or loaded with their values clamped, while swapped plat::FileSystem objects and an allocator
 * make stat, allocation and writes fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config_model/kfg_file.h"
#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model_testing/record_dump.h"
#include "config_model_testing/texts.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {

// ---- The file as the layout tables give it, built without the writer --------------------------

struct Gen {
  // The file being built; U8 indexes it directly, so every offset must already lie inside it. The
  // fixed part is sized first, and each unit part is appended with Grow before its fields are
  // written.
  std::string b;
  void U8(std::size_t o, unsigned v) { b[o] = static_cast<char>(v); }
  // Low byte first: 0x0100 at offset 19 becomes the bytes 00 01.
  void U16(std::size_t o, unsigned v) {
    U8(o, v & 0xFF);
    U8(o + 1, v >> 8);
  }
  void I32(std::size_t o, int v) {
    // Negative values go out as two's complement, so FirmenEin -2 is written as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(o + i, (u >> (8 * i)) & 0xFF);
  }
  void Raw(std::size_t o, const char* t, std::size_t n) { b.replace(o, n, t, n); }
  template <std::size_t N>
  void T(std::size_t o, const char (&t)[N]) {
    // Copies the whole fixed-size array, its terminator and any bytes after it included, just as
    // the field sits in memory.
    Raw(o, t, N);
  }
  // Appends n zero bytes and returns where they start, which is the offset of the block about to
  // be written.
  std::size_t Grow(std::size_t n) {
    const std::size_t at = b.size();
    b.resize(at + n, '\0');
    return at;
  }
};

void GenAva(Gen& g, std::size_t o, const AvaFlags (&ava)[AVA_PROFILE_COUNT]) {
  // The AVA_PROFILE_COUNT profiles of 86 raw bytes lie end to end.
  for (int p = 0; p < AVA_PROFILE_COUNT; ++p) g.Raw(o + 86 * p, ava[p], 86);
}

void GenSchaltzeit(Gen& g, std::size_t o, const SchaltzeitSlot& s) {
  // A slot is four 32-bit profiles and then four 10-byte times; callers place slots 56 bytes
  // apart.
  g.I32(o + 0, s.ProfileA);
  g.I32(o + 4, s.ProfileB);
  g.I32(o + 8, s.RwsProfileA);
  g.I32(o + 12, s.RwsProfileB);
  g.T(o + 16, s.TimeA);
  g.T(o + 26, s.TimeB);
  g.T(o + 36, s.RwsTimeA);
  g.T(o + 46, s.RwsTimeB);
}

void GenSystem(Gen& g, const KfgSystemData& s) {
  // The system block starts right after the unit table flags, at offset 514 of the fixed part.
  const std::size_t b = 514;
  g.I32(b + 0, s.TlnCount);
  g.I32(b + 4, s.FirmenEin);
  g.I32(b + 8, s.FernAktor);
  g.I32(b + 12, s.GebuehrErf);
  g.I32(b + 16, s.MohMode);
  g.U8(b + 20, s.Anlagenart);
  g.U8(b + 21, s.AnlLanguage);
  // 81 numbers of 3 bytes each, from b + 22 up to b + 265.
  for (int i = 0; i < 81; ++i) g.T(b + 22 + 3 * i, s.TlnNumbers[i]);
  g.T(b + 265, s.Lkz);
  g.T(b + 271, s.Okz);
  g.T(b + 282, s.PttText);
  g.T(b + 291, s.AnlCode);
  g.T(b + 298, s.PttRate);
  g.T(b + 309, s.FirmaCode);
  g.T(b + 320, s.HauptRnr);
  g.T(b + 336, s.Firma2Code);
  g.T(b + 347, s.FwzCode);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 20; ++i) g.T(b + 352 + 500 * l + 25 * i, s.FreiNrList[l][i]);
  for (int c = 0; c < 2; ++c) {
    // Two company entries 37 bytes apart: a 32-bit count and then the logo text.
    g.I32(b + 1852 + 37 * c, s.FirmaEntry[c].Reserves9899);
    g.T(b + 1852 + 37 * c + 4, s.FirmaEntry[c].LogoText);
  }
  for (int e = 0; e < 4; ++e) {
    g.T(b + 1926 + 44 * e, s.X31Entry[e].Mode);
    for (int p = 0; p < 4; ++p) {
      g.T(b + 1926 + 44 * e + 20 + 6 * p, s.X31Entry[e].Pairs[p].From);
      g.T(b + 1926 + 44 * e + 23 + 6 * p, s.X31Entry[e].Pairs[p].To);
    }
  }
  g.T(b + 2102, s.VirtTln.Rnr);
  g.T(b + 2105, s.VirtTln.Pin);
  g.T(b + 2111, s.VirtTln2.Rnr);
  g.T(b + 2114, s.VirtTln2.Pin);
  for (int r = 0; r < 4; ++r) {
    g.T(b + 2120 + 89 * r, s.Rufgruppe[r].Rnr);
    g.Raw(b + 2123 + 89 * r, s.Rufgruppe[r].Members, 86);
  }
  for (int k = 0; k < 2; ++k) {
    const KfgChefSek& c = s.ChefSekEntry[k];
    const std::size_t o = b + 2476 + 25 * k;
    g.T(o + 0, c.SekRnr);
    g.I32(o + 3, c.SekAktiv);
    g.U8(o + 7, c.SekNrA);
    g.U8(o + 8, c.SekNrB);
    g.T(o + 9, c.Chef1Rnr);
    g.I32(o + 12, c.Chef1Aktiv);
    g.U8(o + 16, c.Chef1Nr);
    g.T(o + 17, c.Chef2Rnr);
    g.I32(o + 20, c.Chef2Aktiv);
    g.U8(o + 24, c.Chef2Nr);
  }
  // ZenRnr takes a single byte; its value is cut to unsigned char.
  g.U8(b + 2526, static_cast<unsigned char>(s.ZenRnr));
  g.U8(b + 2527, s.ZenRnrFlag);
  for (int i = 0; i < 20; ++i) g.U8(b + 2528 + i, s.Reserved[i]);
}

void GenEntry(Gen& g, std::size_t o, const CTlnEntry& e) {
  // An entry takes 360 bytes; Expected places entry s at 3062 + 360 * s.
  g.I32(o + 0, e.Firma);
  g.I32(o + 4, e.TlnTyp);
  g.I32(o + 8, e.RechteKlasse);
  g.T(o + 12, e.KlasseText);
  for (int i = 0; i < 15; ++i) g.I32(o + 23 + 4 * i, e.FeatureFlags[i]);
  g.I32(o + 83, e.Reserved1);
  g.I32(o + 87, e.UmlSofortAktiv);
  g.T(o + 91, e.UmlSofortRnr);
  g.I32(o + 116, e.UmlBesetztAktiv);
  g.T(o + 120, e.UmlBesetztRnr);
  g.I32(o + 145, e.UmlZeitAktiv);
  g.T(o + 149, e.UmlZeitRnr);
  g.T(o + 174, e.UmlDelay);
  g.T(o + 180, e.OutMsn);
  g.I32(o + 205, e.SonstigesMode);
  for (int i = 0; i < 4; ++i) g.I32(o + 209 + 4 * i, e.OrgGroupFlags[i]);
  g.T(o + 225, e.HotlineRnr);
  g.T(o + 250, e.HotlineDelay);
  g.T(o + 256, e.Zeit1);
  g.T(o + 266, e.Zeit2);
  for (int i = 0; i < 7; ++i) g.I32(o + 276 + 4 * i, e.WeekdayFlags[i]);
  g.T(o + 304, e.GebFaktor);
  g.T(o + 310, e.GebLimit);
  g.I32(o + 316, e.GebCounter);
  g.I32(o + 320, e.GebReset);
  g.T(o + 324, e.MeteringPulse);
  g.I32(o + 330, e.GebInfo);
  g.I32(o + 334, e.GebAnrufe);
  g.I32(o + 338, e.GebGespraeche);
  g.I32(o + 342, e.GebVerbindung);
  g.I32(o + 346, e.GebZiel);
  g.T(o + 350, e.SonstigesText);
}

void GenUnit(Gen& g, const CAnlUnit& u) {
  // Every unit starts with a 150-byte block; after it come only the tables the unit has: TFE
  // table, alarm data, then for each port its MSN table before its DDI port.
  std::size_t o = g.Grow(150);
  g.I32(o + 0, u.Role);
  g.U16(o + 4, u.ModelCode);
  g.I32(o + 6, u.AnalogCount);
  g.I32(o + 10, u.IsdnPortCount);
  g.I32(o + 14, u.TfeCount);
  for (int k = 0; k < 4; ++k) {
    g.I32(o + 18 + 5 * k, u.Ports[k].Present);
    g.U8(o + 22 + 5 * k, u.Ports[k].Kind);
  }
  g.I32(o + 38, u.Rs232Count);
  for (int i = 0; i < 2; ++i) {
    g.I32(o + 42 + 8 * i, u.Rs232[i].Service);
    g.I32(o + 46 + 8 * i, u.Rs232[i].BaudCode);
  }
  g.I32(o + 58, u.AktorCount);
  g.I32(o + 62, u.AktorState[0]);
  g.I32(o + 66, u.AktorState[1]);
  g.T(o + 70, u.AktorFunction[0]);
  g.T(o + 110, u.AktorFunction[1]);
  if (const CTfeTable* t = u.TfeTable) {
    // Two TFE entries of 816 bytes each, each holding eight slots of 46 bytes from offset 448.
    o = g.Grow(1632);
    for (int e = 0; e < 2; ++e) {
      const TfeEntry& te = t->Entries[e];
      const std::size_t b = o + 816 * e;
      g.I32(b + 0, te.Reserved1);
      g.T(b + 4, te.TfeNumber);
      GenAva(g, b + 14, te.Ava);
      g.T(b + 444, te.RingDuration);
      for (int j = 0; j < 8; ++j) {
        const TfeSlot& s = te.Slots[j];
        const std::size_t so = b + 448 + 46 * j;
        g.I32(so + 0, s.ProfileA);
        g.I32(so + 4, s.ProfileB);
        g.I32(so + 8, s.ExtraA);
        g.I32(so + 12, s.ExtraB);
        g.T(so + 16, s.TimeA);
        g.T(so + 26, s.TimeB);
        g.T(so + 36, s.SlotText);
      }
    }
  }
  if (const CAlarmData* a = u.AlarmData) {
    o = g.Grow(288);
    g.I32(o + 0, a->AlarmWahl);
    g.I32(o + 4, a->AlarmAktiv);
    for (int i = 0; i < 3; ++i) g.T(o + 8 + 25 * i, a->AlarmRnr[i]);
    g.T(o + 83, a->AlarmDelay);
    g.T(o + 87, a->AlarmUus);
    g.T(o + 120, a->AktorZustand[0]);
    g.T(o + 150, a->AktorZustand[1]);
    g.T(o + 180, a->AlarmDauer[0]);
    g.T(o + 186, a->AlarmDauer[1]);
    for (int d = 0; d < 8; ++d) {
      g.T(o + 192 + 12 * d, a->AlarmZeit[d].From);
      g.T(o + 198 + 12 * d, a->AlarmZeit[d].To);
    }
  }
  for (int p = 0; p < 4; ++p) {
    if (const CMsnTable* m = u.MsnTables[p]) {
      // Ten MSN entries of 915 bytes each.
      o = g.Grow(9150);
      for (int i = 0; i < 10; ++i) {
        const MsnEntry& e = m->Entries[i];
        const std::size_t b = o + 915 * i;
        g.T(b + 0, e.Msn);
        g.I32(b + 25, e.Rhythm);
        g.I32(b + 29, e.OnBusy);
        g.I32(b + 33, e.OnCw);
        GenAva(g, b + 37, e.Ava);
        for (int j = 0; j < 8; ++j) GenSchaltzeit(g, b + 467 + 56 * j, e.Slots[j]);
      }
    }
    if (const CDdiPort* d = u.DdiPorts[p]) {
      o = g.Grow(937);
      g.T(o + 0, d->Number);
      g.I32(o + 13, d->Rhythm);
      g.I32(o + 17, d->DigitMode);
      g.I32(o + 21, d->OnBusy);
      g.I32(o + 25, d->OnCw);
      for (int t = 0; t < 10; ++t) g.T(o + 29 + 3 * t, d->Targets[t]);
      GenAva(g, o + 59, d->Ava);
      for (int j = 0; j < 8; ++j) GenSchaltzeit(g, o + 489 + 56 * j, d->Slots[j]);
    }
  }
}

// The file of g_KfgRecord with its texts coded (the coding itself is tested on its own).
std::string Expected() {
  const CKfgRecord& r = *g_KfgRecord;
  // The texts are coded before the bytes are taken and decoded afterwards, so the record holds its
  // readable texts again when Expected returns.
  EncodeKfgTexts();
  Gen g;
  g.b.assign(32222, '\0');
  // A 19-byte header text, then the version 0x0100 at offset 19.
  g.Raw(0, "Tarvel98 Datenfile", 19);
  g.U16(19, 0x0100);
  for (int s = 0; s < 81; ++s) {
    // One presence flag per subscriber from offset 110; absent entries leave their 360 bytes zero.
    g.I32(110 + 4 * s, r.TlnEntries[s] ? 1 : 0);
    if (r.TlnEntries[s]) GenEntry(g, 3062 + 360 * s, *r.TlnEntries[s]);
  }
  for (int u = 0; u < 2; ++u) {
    const CAnlUnit* unit = r.Units[u];
    // Unit presence flags sit at 102 and 106, and an absent unit leaves its table flags zero.
    g.I32(102 + 4 * u, unit ? 1 : 0);
    if (!unit) continue;
    // Each unit has 40 bytes of table flags from 434: TFE, alarm, four MSN flags, then four DDI
    // flags.
    const std::size_t f = 434 + 40 * u;
    g.I32(f, unit->TfeTable ? 1 : 0);
    g.I32(f + 4, unit->AlarmData ? 1 : 0);
    for (int p = 0; p < 4; ++p) {
      g.I32(f + 8 + 4 * p, unit->MsnTables[p] ? 1 : 0);
      g.I32(f + 24 + 4 * p, unit->DdiPorts[p] ? 1 : 0);
    }
  }
  GenSystem(g, r.KfgSystemBlock);
  // Unit parts follow the fixed part in unit order, each one appended by Grow.
  for (const CAnlUnit* u : r.Units)
    if (u) GenUnit(g, *u);
  DecodeKfgTexts();
  return g.b;
}

// ---- Fixture -------------------------------------------------------------------------------

struct Shown {
  int msg;
  std::string text;
  bool operator==(const Shown& o) const { return msg == o.msg && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << "{MSG " << s.msg << ", \"" << s.text << "\"}"; }

std::vector<Shown>& Log() {
  static std::vector<Shown> log;
  return log;
}

void Record(const KfgMessage& m) {
  // Every message raised here must be an error; the text wins over the argument, so a message
  // shows either its fixed text or the path it names.
  EXPECT_EQ(m.Kind, KFG_MSG_ERROR);
  Log().push_back({m.Msg, m.Text ? m.Text : m.Arg ? m.Arg : ""});
}

std::string ReadBytes(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // trunc makes the written bytes the whole file, even where an earlier case left a longer one.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct KfgFileTest : testtexts::Fixture {
  std::string dir;
  std::string Path(const char* name) const { return dir + "/" + name; }
  void SetUp() override {
    testtexts::Fixture::SetUp();
    // Each test gets its own scratch directory and a fresh record, both set up before any file is
    // saved.
    dir = plat::MakeScratchDir("kfg-file");
    Log().clear();
    SetKfgMessageSink(&Record);
    g_KfgRecord = new CKfgRecord();
  }
  void TearDown() override {
    delete g_KfgRecord;
    g_KfgRecord = nullptr;
    SetKfgMessageSink(nullptr);
    testtexts::Fixture::TearDown();
  }
  // Saves g_KfgRecord as name; the saved bytes.
  std::string Save(const char* name) {
    // The save goes to the record's own file name, so that name is set first; the bytes are read
    // back from disk.
    SetText(g_KfgRecord->KfgFileName, Path(name));
    EXPECT_EQ(SaveKfgFile(), 1);
    return ReadBytes(Path(name));
  }
};

// A refused format raises message 0 with the KFG_TEXT_BAD_FORMAT text.
Shown BadFormat() { return {0, KFG_TEXT_BAD_FORMAT}; }

// ---- Byte-exact fixtures, and reading them back ----------------------------------------------

TEST_F(KfgFileTest, RecordWithoutUnitsIsTheBareFixedPart) {
  const std::string saved = Save("bare.cfg");
  ASSERT_EQ(saved.size(), 32222u);
  // Every byte that is not zero in a record as the constructor makes it.
  std::string want(32222, '\0');
  auto put = [&](std::size_t o, std::string_view t) { want.replace(o, t.size(), t); };
  // Header text, its terminator and the version, low byte first.
  put(0, std::string_view("Tarvel98 Datenfile\0\x00\x01", 21));
  put(514, "\x28");  // TlnCount 40
  put(535, "\x02");  // AnlLanguage
  put(796, Lvfv(46));
  for (std::size_t o : {2440u, 2484u, 2528u, 2572u}) put(o, MenText(306));  // X.31 modes, not coded
  put(2616, "88");
  put(2619, "31475");
  put(2625, "88");
  put(2628, "31475");
  put(2998, "\x01");
  put(3023, "\x01");
  put(3040, "0");
  EXPECT_EQ(saved, want);
  // The hand-written bytes and Expected must agree, which checks Gen against the fixed-part
  // layout.
  EXPECT_EQ(saved, Expected());

  const auto before = recdump::DumpRecord(*g_KfgRecord);
  // Loading the saved file must give back the same record and raise nothing.
  EXPECT_EQ(LoadKfgFile(Path("bare.cfg").c_str()), 1);
  EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));
  EXPECT_TRUE(Log().empty());
}

TEST_F(KfgFileTest, UnitsAndTablesInFileOrder) {
  struct Case {
    const char* name;
    const char* model1;
    const char* model2;
    bool msnPort0;
    std::size_t size;
  };
  // Sizes follow from the layout: 32222 + 150 + 1632 + 288 = 34292 for a fresh unit with TFE table
  // and alarm data; a pair adds the same 2070 bytes again for 36362; an MSN table adds 9150 for
  // 43442.
  const Case cases[] = {
      {"fresh single unit", "M520", nullptr, false, 34292},
      {"fresh pair", "M520", "M520", false, 36362},
      {"single unit with an MSN table on port 0", "M520", nullptr, true, 43442},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete g_KfgRecord;
    g_KfgRecord = new CKfgRecord();
    g_KfgRecord->NewConfiguration(c.model1, c.model2);
    if (c.msnPort0) g_KfgRecord->CreateMsnTable(1, 0);
    SetText(g_KfgRecord->StartPassword, "");
    // Something in every kind of field, so a field at a wrong offset shows.
    SetText(g_KfgRecord->KfgSystemBlock.Okz, "0711");
    // A negative value tests that all four bytes of a 32-bit field come out as two's complement.
    g_KfgRecord->KfgSystemBlock.FirmenEin = -2;
    SetText(g_KfgRecord->TlnEntries[3]->UmlZeitRnr, "4711");
    g_KfgRecord->TlnEntries[3]->GebZiel = 0x01020304;
    const std::string saved = Save("units.cfg");
    ASSERT_EQ(saved.size(), c.size);
    EXPECT_EQ(saved, Expected());
    // The first unit block as F7 spells it: a fresh 520 without a partner is a single unit.
    if (!c.model2) {
      const unsigned char unit[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x02, 8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                    1,    0,    0,    0,    0x52, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0,    0,    2,    0,    0,    0,    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                    1,    0,    0,    0,    2,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      EXPECT_EQ(saved.substr(32222, sizeof unit), std::string(reinterpret_cast<const char*>(unit), sizeof unit));
      EXPECT_EQ(saved.substr(32222 + 70, 11), std::string("\x04\0\0\0\0\0\0\0\0\0\0", 11));
      // Unit 0 is flagged present, and its TFE and alarm flags are set below.
      EXPECT_EQ(saved.substr(102, 4), std::string("\x01\0\0\0", 4));
      EXPECT_EQ(saved.substr(434, 8), std::string("\x01\0\0\0\x01\0\0\0", 8));
    }
    // The texts read in the current language after the save, so a second save is the same.
    EXPECT_EQ(Save("again.cfg"), saved);

    const auto before = recdump::DumpRecord(*g_KfgRecord);
    EXPECT_EQ(LoadKfgFile(Path("units.cfg").c_str()), 1);
    EXPECT_EQ(g_KfgRecord->KfgFileName, Path("units.cfg"));
    // Loading sets the file name to the path read, while the dump was taken after saving as
    // again.cfg, so the name is put back before the dumps are compared.
    SetText(g_KfgRecord->KfgFileName, Path("again.cfg"));
    EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));
    EXPECT_TRUE(Log().empty());
  }
}

// ---- Refusals and what a crafted file loads as -----------------------------------------------

TEST_F(KfgFileTest, RefusalsLeaveTheRecordAsItWas) {
  g_KfgRecord->NewConfiguration("M520", nullptr);
  const std::string good = Save("good.cfg");
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");  // the current record differs from the file
  const auto before = recdump::DumpRecord(*g_KfgRecord);
  // Kept to show that a refused load leaves g_KfgRecord pointing at the same record.
  const CKfgRecord* const current = g_KfgRecord;

  struct Case {
    const char* name;
    std::string bytes;
    Shown message;
  };
  std::string foreign = good;
  foreign[17] = 'x';  // same length, other text
  std::string version = good;
  // Changes the version at offset 19 to 0x0101.
  version[19] = 0x01;
  std::string noUnitPart = good.substr(0, 32222);
  std::string oversize(117059, '\0');
  // The valid file padded with zeros up to the size named in that case.
  oversize.replace(0, good.size(), good);
  std::string ddiAnnounced = good;
  ddiAnnounced[458] = 0x40;  // any non-zero flag counts: a DDI port of port 0 that is not there
  const Case cases[] = {
      {"empty file", "", {KFG_MSG_EMPTY_FILE, ""}},
      {"same-length foreign header", foreign, BadFormat()},
      {"version 0x0101", version, BadFormat()},
      {"fixed part cut short", good.substr(0, 100), BadFormat()},
      {"fixed part one byte short", good.substr(0, 32221), BadFormat()},
      {"unit flagged, its part missing", noUnitPart, BadFormat()},
      {"unit part cut short", good.substr(0, good.size() - 1), BadFormat()},
      {"a flagged table missing", ddiAnnounced, BadFormat()},
      {"larger than any valid file", oversize, BadFormat()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    WriteBytes(Path("in.cfg"), c.bytes);
    EXPECT_EQ(LoadKfgFile(Path("in.cfg").c_str()), 0);
    EXPECT_EQ(Log(), std::vector<Shown>{c.message});
    // A refused load leaves g_KfgRecord as the very same object, unchanged.
    EXPECT_EQ(g_KfgRecord, current);
    EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));
  }

  Log().clear();
  const std::string missing = Path("missing.cfg");
  EXPECT_EQ(LoadKfgFile(missing.c_str()), 0);
  // A missing file raises message 104 with the path.
  EXPECT_EQ(Log(), (std::vector<Shown>{{104, missing}}));
  // What is no file at all is refused at once, also a named pipe without a writer, which
  // a plain open would wait on for good.
  const std::string fifo = Path("pipe.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A directory, a named pipe and a device are each refused with message 104, as a missing file
  // is.
  for (const std::string& other : {dir, fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(other);
    Log().clear();
    EXPECT_EQ(LoadKfgFile(other.c_str()), 0);
    EXPECT_EQ(Log(), (std::vector<Shown>{{104, other}}));
  }
  // An empty path is refused as well.
  EXPECT_EQ(LoadKfgFile(""), 0);
  EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));

  // Tables flagged for an absent unit announce nothing.
  delete g_KfgRecord;
  g_KfgRecord = new CKfgRecord();
  std::string bare = Save("bare.cfg");
  // Offset 474 is the first table flag of unit 1, which is absent here; the file loads and unit 1
  // stays null.
  bare[474] = 1;
  WriteBytes(Path("in.cfg"), bare + "trailing bytes are ignored");
  EXPECT_EQ(LoadKfgFile(Path("in.cfg").c_str()), 1);
  EXPECT_EQ(g_KfgRecord->Units[1], nullptr);
}

TEST_F(KfgFileTest, CraftedFieldsLoadClampedAndTerminated) {
  g_KfgRecord->NewConfiguration("M520", nullptr);
  std::string f = Save("good.cfg");
  auto i32 = [&](std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[o + i] = static_cast<char>(v >> (8 * i));
  };
  const std::size_t unit = 32222;
  // Each field below is set outside what the loader accepts; the checks after the load give the
  // value it is clamped or reset to.
  i32(514, 255);                    // TlnCount
  f[535] = static_cast<char>(255);  // AnlLanguage
  // Six characters with no terminator in a field that loads as five characters plus its
  // terminator.
  f.replace(514 + 265, 6, "123456");  // Lkz without its NUL
  f.replace(3062 + 360 * 2 + 12, 11, "\x07xxxxxxxxxx");  // KlasseText: an unknown code
  i32(3062 + 360 * 2, 255);         // Firma
  i32(unit + 0, 7);                 // Role
  i32(unit + 6, 255);               // AnalogCount
  i32(unit + 10, 255);              // IsdnPortCount
  i32(unit + 14, 255);              // TfeCount
  i32(unit + 38, 255);              // Rs232Count
  i32(unit + 58, 255);              // AktorCount
  f.replace(unit + 70, 40, std::string(40, 'A'));  // AktorFunction: no NUL, code 'A' unknown
  WriteBytes(Path("in.cfg"), f);
  ASSERT_EQ(LoadKfgFile(Path("in.cfg").c_str()), 1);
  const CKfgRecord& r = *g_KfgRecord;
  // TlnCount 255 loads as 40, and the language falls back to KFG_DEFAULT_LANGUAGE.
  EXPECT_EQ(r.KfgSystemBlock.TlnCount, 40);
  EXPECT_EQ(r.KfgSystemBlock.AnlLanguage, KFG_DEFAULT_LANGUAGE);
  EXPECT_EQ(FieldText(r.KfgSystemBlock.Lkz), "12345");
  EXPECT_EQ(r.TlnEntries[2]->Firma, 0);
  // Firma 255 loads as 0, and an unknown text code falls back to MenText(230).
  EXPECT_EQ(FieldText(r.TlnEntries[2]->KlasseText), MenText(230));  // the fallback
  const CAnlUnit& u = *r.Units[0];
  EXPECT_EQ(u.Role, UNIT_ROLE_SINGLE);
  // Every count is clamped: 10 analog ports, 4 ISDN ports, 2 TFE, 2 RS-232 and 2 actors.
  EXPECT_EQ(u.AnalogCount, 10);
  EXPECT_EQ(u.IsdnPortCount, 4);
  EXPECT_EQ(u.TfeCount, 2);
  EXPECT_EQ(u.Rs232Count, 2);
  EXPECT_EQ(u.AktorCount, 2);
  // An actor function of unknown code and no terminator loads as MenText(5).
  EXPECT_EQ(FieldText(u.AktorFunction[0]), MenText(5));
  EXPECT_TRUE(FieldEmpty(r.StartPassword));
  EXPECT_TRUE(Log().empty());
}

TEST_F(KfgFileTest, ChoiceTextsReadInTheCurrentLanguage) {
  g_KfgRecord->NewConfiguration("M520", nullptr);
  // Two choice texts are saved as codes and must come back as the texts the new language gives
  // them.
  SetText(g_KfgRecord->Units[0]->AktorFunction[1], MenText(10));
  SetText(g_KfgRecord->TlnEntries[0]->KlasseText, MenText(145));
  Save("de.cfg");
  // Changing the text table between save and load stands in for a switch of language.
  testtexts::Men()[10] = "Heating";
  testtexts::Men()[145] = "Class B";
  ASSERT_EQ(LoadKfgFile(Path("de.cfg").c_str()), 1);
  EXPECT_EQ(FieldText(g_KfgRecord->Units[0]->AktorFunction[1]), "Heating");
  EXPECT_EQ(FieldText(g_KfgRecord->TlnEntries[0]->KlasseText), "Class B");
  testtexts::Men()[10] = "Heizung";
  testtexts::Men()[145] = "Klasse B";
}

// A choice whose text in the language loaded is longer than its field is held cut short;
// the cut text is still that choice, through any number of saves and language switches.
TEST_F(KfgFileTest, ChoiceTextsLongerThanTheirFieldStayTheirChoice) {
  testtexts::Men()[145] = "Klasse B (gesperrt)";   // 19 characters, the field holds 10
  testtexts::Men()[100] = "keine Zeit gesetzt";    // the time fields hold 9
  testtexts::Men()[205] = "normal und lang";
  g_KfgRecord->NewConfiguration("M520", nullptr);  // its defaults are cut as well
  CTlnEntry& e = *g_KfgRecord->TlnEntries[0];
  SetText(e.KlasseText, MenText(145));
  SetText(e.Zeit1, MenText(100));
  SetText(e.SonstigesText, MenText(205));
  const std::string first = Save("long.cfg");
  // A choice is saved as its code, so the cut text in the field still saves as the choice's code.
  EXPECT_EQ(static_cast<unsigned char>(first[3062 + 12]), 1u);  // code of MEN 145
  EXPECT_EQ(first[3062 + 256], '\0');                           // Zeit1: not set
  EXPECT_EQ(first[3062 + 350], '\0');                           // SonstigesText: MEN 205
  EXPECT_EQ(FieldText(e.KlasseText), "Klasse B (");
  // Two rounds of load and save must each give the first file byte for byte.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(LoadKfgFile(Path("long.cfg").c_str()), 1);
    EXPECT_EQ(FieldText(g_KfgRecord->TlnEntries[0]->KlasseText), "Klasse B (");
    EXPECT_EQ(FieldText(g_KfgRecord->TlnEntries[0]->Zeit1), "keine Zei");
    const std::string again = Save("long.cfg");
    EXPECT_EQ(again.size(), first.size());
    // The first mismatch must lie at the end, so on failure the output shows the offset of the
    // first differing byte rather than two large strings.
    EXPECT_EQ(std::mismatch(again.begin(), again.end(), first.begin(), first.end()).first - again.begin(),
              static_cast<std::ptrdiff_t>(again.size()));
  }
  testtexts::Men()[145] = "Klasse B";
  testtexts::Men()[100] = "--:--";
  testtexts::Men()[205] = "normal";
}

// The reader's own failures: the size that cannot be had and the memory that cannot be had,
// each one message, the file closed again and the record as it was.
struct CountingFs : plat::FileSystem {
  bool failStat = false;
  // Counts open descriptors: each successful Open adds one and each Close takes one away, so 0
  // after a load means everything opened was closed.
  int open = 0;
  int Open(const char* path, int flags, mode_t mode) override {
    const int fd = FileSystem::Open(path, flags, mode);
    open += fd >= 0;
    return fd;
  }
  int Close(int fd) override {
    --open;
    return FileSystem::Close(fd);
  }
  int stats = 0;
  // The opening's own look at the file passes; the reader's size query then fails.
  int Fstat(int fd, struct stat* st) override {
    if (!failStat || stats++ == 0) return FileSystem::Fstat(fd, st);
    errno = EIO;
    return -1;
  }
};

// An allocator that always fails.
char* NoMemory(std::size_t) { return nullptr; }

TEST_F(KfgFileTest, SizeOrMemoryThatCannotBeHadRefuseTheFile) {
  g_KfgRecord->NewConfiguration("M520", nullptr);
  Save("good.cfg");
  const auto before = recdump::DumpRecord(*g_KfgRecord);
  const CKfgRecord* const current = g_KfgRecord;
  // One pass makes the size query fail, the other makes the allocation fail.
  for (bool stat : {true, false}) {
    SCOPED_TRACE(stat);
    Log().clear();
    CountingFs fs;
    fs.failStat = stat;
    plat::FileSystem* const was = plat::SetFileSystem(&fs);
    // The allocator is swapped only for the memory pass and put back right after the load.
    const KfgAllocateFn wasAlloc = stat ? nullptr : SetKfgAllocator(NoMemory);
    EXPECT_EQ(LoadKfgFile(Path("good.cfg").c_str()), 0);
    if (!stat) SetKfgAllocator(wasAlloc);
    plat::SetFileSystem(was);
    // Each failure raises one message of code 0 with its own text.
    EXPECT_EQ(Log(), (std::vector<Shown>{{0, stat ? KFG_TEXT_BAD_SIZE : KFG_TEXT_NO_MEMORY}}));
    EXPECT_EQ(fs.open, 0);
    EXPECT_EQ(g_KfgRecord, current);
    EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));
  }
  // With the real file system and allocator back, the same file loads, so both refusals came from
  // the swapped parts.
  EXPECT_EQ(LoadKfgFile(Path("good.cfg").c_str()), 1);
}

// ---- Failed saves ----------------------------------------------------------------------------

// Writes the first 1,000 bytes, then the disk is full.
struct ShortWrite : plat::FileSystem {
  std::size_t written = 0;
  ssize_t Write(int fd, const void* bytes, size_t count) override {
    if (written >= 1000) {
      errno = ENOSPC;
      return -1;
    }
    // Each write is cut so that no more than 1000 bytes in total are written, and any write after
    // that fails with ENOSPC.
    const ssize_t n = FileSystem::Write(fd, bytes, count < 1000 - written ? count : 1000 - written);
    if (n > 0) written += static_cast<std::size_t>(n);
    return n;
  }
};

TEST_F(KfgFileTest, FailedSavesLoseNothing) {
  g_KfgRecord->NewConfiguration("M520", nullptr);
  const std::string path = Path("kept.cfg");
  const std::string old = Save("kept.cfg");
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "030");
  const auto before = recdump::DumpRecord(*g_KfgRecord);

  Log().clear();
  ShortWrite disk;
  plat::FileSystem* const was = plat::SetFileSystem(&disk);
  EXPECT_EQ(SaveKfgFile(), 0);
  plat::SetFileSystem(was);
  // The failed write raises message 105 with the path, while the file on disk still holds the
  // earlier save.
  EXPECT_EQ(Log(), (std::vector<Shown>{{105, path}}));
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));

  Log().clear();
  const std::string nowhere = dir + "/no-such-folder/x.cfg";
  SetText(g_KfgRecord->KfgFileName, nowhere);
  EXPECT_EQ(SaveKfgFile(), 0);
  // A folder that does not exist gives message 79 with the path, and the record stays the same.
  EXPECT_EQ(Log(), (std::vector<Shown>{{79, nowhere}}));
  SetText(g_KfgRecord->KfgFileName, path);
  EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));

  // Decoded after both failures: the next save writes the record as it is.
  const std::string now = Save("kept.cfg");
  // The texts were decoded again after both failures, so this save matches Expected and differs
  // from the old file by the changed Okz.
  EXPECT_EQ(now, Expected());
  EXPECT_NE(now, old);

  Log().clear();
  SetText(g_KfgRecord->KfgFileName, "");
  // An empty file name is refused without any message.
  EXPECT_EQ(SaveKfgFile(), 0);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
