// The prepared and the factory state: every prepared entry names a place the unit has and
// holds something other than the factory answer, and every item the configuration transfer
// carries is there for each unit.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "exchange_sim/exchange.h"
#include "exchange_sim/prepared.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Layout {
  // A slave of 0 means the exchange has no second unit; Name then drops the "+" part and the unit
  // loops run over unit 0 only.
  int master, slave;
};
const Layout kLayouts[] = {{310, 0}, {520, 0}, {521, 0}, {522, 0}, {740, 0},
                           {741, 0}, {742, 0}, {742, 520}, {742, 742}};

// {742, 520} gives "742+520" and {310, 0} gives "310".
std::string Name(const Layout& l) { return std::to_string(l.master) + (l.slave ? "+" + std::to_string(l.slave) : ""); }

bool HasKind(const sim::UnitInfo& u, std::uint8_t kind) {
  // Looks at the prepared kind of each of the four ports.
  for (int p = 0; p < 4; ++p)
    if (sim::PreparedPortKind(u, p) == kind) return true;
  return false;
}

TEST(Prepared, EveryEntryDiffersFromTheFactoryAndFitsItsUnit) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(Name(l));
    sim::Exchange ex;
    ASSERT_TRUE(sim::Prepare(ex, l.master, l.slave));
    EXPECT_EQ(ex.Model(0), l.master);
    EXPECT_EQ(ex.Model(1), l.slave);
    // Records which (class, item) pairs each unit holds, so that the required sets below can be
    // checked against them.
    std::map<std::uint8_t, std::set<std::pair<int, int>>> items;  // per unit: (class, item)
    for (const auto& [key, data] : ex.Items()) {
      const auto& [unit, cls, item, k] = key;
      items[unit].insert({cls, item});
      const sim::UnitInfo u = ex.Unit(unit);
      // A model of 0 marks a unit that does not exist.
      ASSERT_NE(u.model, 0) << "an entry of a unit that is not there";
      EXPECT_TRUE(sim::ItemKeyValid(u, cls, item, k)) << int(cls) << "/" << int(item);
      if (cls == 4 && item == 5) continue;  // number lists are kept per number, not as answers
      EXPECT_NE(data, sim::ItemDefault(u, cls, item, k)) << int(unit) << ": " << int(cls) << "/" << int(item);
    }

    // Runs over two units when there is a slave, otherwise over one.
    for (std::uint8_t unit = 0; unit < (l.slave ? 2 : 1); ++unit) {
      SCOPED_TRACE(int(unit));
      const sim::UnitInfo u = ex.Unit(unit);
      // Every unit must carry the items in this list; the lines below add items that depend on the
      // unit or its port kinds, or remove them.
      std::set<std::pair<int, int>> want = {
          {1, 15}, {2, 0}, {2, 1}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 10}, {2, 11}, {2, 12}, {2, 13},
          {2, 14}, {2, 17}, {2, 18}, {2, 19}, {2, 20}, {3, 2}, {3, 10}, {3, 11}, {4, 2}, {4, 3}, {4, 4},
          {4, 5}, {4, 7}, {4, 8}, {4, 9}, {4, 10}, {5, 24}, {5, 26}, {5, 29}, {5, 30}, {6, 0}, {6, 1}, {6, 2},
          {6, 3}, {6, 4}, {6, 5}, {6, 6}, {6, 8}, {6, 9}, {6, 11}, {6, 12}};
      // Only the master, unit 0, carries these.
      if (unit == 0) want.insert({{1, 5}, {2, 25}, {5, 32}});
      if (unit == 0 && !l.slave) want.insert({2, 2});
      if (HasKind(u, 0x12)) want.insert({1, 17});
      if (HasKind(u, 'C')) want.insert({{2, 15}, {2, 16}});
      // A unit with neither an 'R' nor a 'C' port kind drops the extension items below, and it is
      // also excused from the changed-port-kind check.
      const bool linkOnly = !HasKind(u, 'R') && !HasKind(u, 'C');  // a 520 slave
      if (linkOnly) {
        for (int it : {4, 5, 6, 7, 8, 10, 12}) want.erase({2, it});
      }
      for (const auto& w : want) EXPECT_TRUE(items[unit].count(w)) << w.first << "/" << w.second << " missing";
      bool changed = false;
      // changed becomes true as soon as any port's prepared kind differs from the model's default
      // kind.
      for (int p = 0; p < 4; ++p) changed |= sim::PreparedPortKind(u, p) != sim::DefaultPortKind(u, p);
      EXPECT_TRUE(changed || linkOnly) << "no port kind of its own";
      if (unit == 0) {
        EXPECT_TRUE(HasKind(u, 'R') || HasKind(u, 'C')) << "the extensions' outgoing MSNs need one";
      }
    }

    // Extension numbers are unique and each one is the unit's: its extension items answer.
    std::set<std::string> numbers;
    for (std::uint8_t unit = 0; unit < (l.slave ? 2 : 1); ++unit) {
      for (const sim::PreparedExtension& e : sim::PreparedExtensions(ex.Unit(unit))) {
        // insert reports false for a number already seen, so a number repeated across both units
        // fails here.
        EXPECT_TRUE(numbers.insert(e.number).second) << e.number;
        const Bytes tln = sim::PackNumber(e.number);
        // Sends the packed number as a type 0x30, item 11 request to the unit and expects a single
        // answer whose byte 7 is 0x38.
        auto answers = ex.Receive(sim::MakeFrame(1, unit, 0, 0x30, 11, tln));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0][7], 0x38) << e.number;
      }
    }
    for (const char* n : {"96", "97", "56", "19", "89", "98", "99"}) EXPECT_FALSE(numbers.count(n)) << n;
  }
}

TEST(Prepared, ResetGivesTheFactoryStateOfOtherModels) {
  sim::Exchange ex;
  ASSERT_TRUE(sim::Prepare(ex, 742, 742));
  ex.Receive(sim::MakeFrame(1, 1, 0, 0x10, 20, {}));  // the slave's session opens
  ASSERT_TRUE(ex.SessionOpen(1));
  sim::Faults f;
  // A pending fault at 5 lets the test check below that a successful reset clears the faults.
  f.errorAt = {5};
  ex.SetFaults(f);
  // 999 is not a model the exchange accepts, so the reset fails and unit 1 keeps its 742.
  EXPECT_FALSE(ex.Reset(999));
  EXPECT_EQ(ex.Model(1), 742) << "a refused reset changes nothing";

  // A successful reset empties the items, removes the slave, closes its session, zeroes the
  // received count and drops the faults.
  ASSERT_TRUE(ex.Reset(310));
  EXPECT_TRUE(ex.Items().empty());
  EXPECT_EQ(ex.Model(0), 310);
  EXPECT_EQ(ex.Model(1), 0);
  EXPECT_FALSE(ex.SessionOpen(1));
  EXPECT_EQ(ex.ReceivedCount(), 0u);
  EXPECT_TRUE(ex.GetFaults().errorAt.empty());
  // A type 0x10, item 2 request to unit 0 after the reset must be answered as the new model.
  auto answers = ex.Receive(sim::MakeFrame(1, 0, 0, 0x10, 2, {}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][10], '3');  // "310"
}

}  // namespace
