/*
 * Checks FormatByMask, which shapes typed text to a mask, against a table of rows run once into a
 * separate buffer and once in place, plus tests of bounds, null arguments and the letter class. As
 * the rows show, n positions take digits and are filled with zeros when the input ends, N
 * positions take digits without filling, A and C take letters, and a typed separator jumps to the
 * mask's next literal. When a default is given and an empty or matching input picks it, the output
 * is that default as written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "config_model/input_mask.h"

namespace {

// One table row; expected is the exact output text.
struct MaskCase {
  const char* input;
  const char* mask;
  const char* deflt;  // null = no default
  const char* expected;
};

// In "7:5" with mask nn:nn, 7 fills the first n, the typed colon jumps over the second n to the
// mask's colon, 5 fills the next n and the last n is filled with 0, giving "7:50". In "12a4" with
// NNNN, the letter is dropped and no filling follows, giving "124".
const MaskCase kCases[] = {
    {"1230", "nn:nn", nullptr, "12:30"},
    {"12:3", "nn:nn", nullptr, "12:30"},
    {"8", "nn:nn", nullptr, "80:00"},  // the zeros go at the end
    {"1:30", "nn:nn", nullptr, "1:30"},  // the colon jumps; one position stays unfilled
    {"7:5", "nn:nn", nullptr, "7:50"},
    {"07.30", "nn:nn", nullptr, "07:30"},
    {"12:34:56", "nn:nn", nullptr, "12:34"},
    {"0815", "nn:nn", nullptr, "08:15"},
    {"", "nn:nn", nullptr, "00:00"},
    {"", "nn:nn", "", ""},  // an empty default is still a default
    {"", "NN:NN", nullptr, ":"},
    {"", "NNNN", nullptr, ""},
    {"1230", "NN:NN", nullptr, "12:30"},
    {"12", "NN:NN", nullptr, "12:"},
    {"12a4", "NNNN", nullptr, "124"},
    {"123456", "NNNN", nullptr, "1234"},
    {"12N4", "NNNN", nullptr, "124"},  // a mask letter typed is no literal
    {"1n:3", "nn:nn", nullptr, "1:30"},
    {"a-b", "AAA", nullptr, "ab"},
    {"a b", "AAA", nullptr, "a b"},
    {"a b", "CCC", nullptr, "ab"},
    {"\xC4\xD6\xFC x", "CCCC", nullptr, "\xC4\xD6\xFCx"},
    {"\xD7\xF7\x8A" "a", "CC", nullptr, "a"},  // multiplication and division signs, S caron
    {"FF:FF", "nn:nn", "--:--", "--:--"},
    {"ff:FF", "nn:nn", nullptr, ""},
    {"", "nn:nn", "--:--", "--:--"},
    {"nicht GESETZT", "nn:nn", "nicht gesetzt", "nicht gesetzt"},  // default as written
    {"0930", "nn:nn", "--:--", "09:30"},
    {"+49 (30) 1234", "NNNNNNNNNNNNNNN", nullptr, "49301234"},
    {"12-34", "NN-NN", nullptr, "12-34"},
    {"1234", "NN-NN", nullptr, "12-34"},
};

// gtest uses this to show the row in a failure message, with the default only when there is one.
void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << '"' << c.input << "\" mask \"" << c.mask << '"';
  if (c.deflt != nullptr) *os << " default \"" << c.deflt << '"';
}

class FormatByMaskTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FormatByMaskTable, SeparateBuffers) {
  const MaskCase& c = GetParam();
  char out[40];
  // Filling with 'x' makes a missing terminator show as trailing x characters in the compared
  // string.
  std::memset(out, 'x', sizeof out);
  FormatByMask(c.input, c.mask, c.deflt, out);
  EXPECT_STREQ(out, c.expected);
  // Without a default the output is never longer than the mask, since each mask position yields at
  // most one character.
  if (c.deflt == nullptr) {
    EXPECT_LE(std::strlen(out), std::strlen(c.mask));
  }
}

// The read-out shapes times in the field they arrived in.
TEST_P(FormatByMaskTable, InPlaceGivesTheSameResult) {
  const MaskCase& c = GetParam();
  char buf[40];
  std::memset(buf, 'x', sizeof buf);
  std::strcpy(buf, c.input);
  // The same buffer is passed as input and output, so the function must not overwrite input it has
  // yet to read.
  FormatByMask(buf, c.mask, c.deflt, buf);
  EXPECT_STREQ(buf, c.expected);
}

// Rows are named by their index, since the input texts hold characters gtest does not allow in
// test names.
INSTANTIATE_TEST_SUITE_P(Cases, FormatByMaskTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST(FormatByMask, NeverWritesPastTheOutputBuffer) {
  // The field is followed directly by guard bytes, so any write past its six bytes would change
  // them.
  struct {
    char field[6];
    char after[4];
  } s;
  std::memset(&s, '#', sizeof s);
  // The default is longer than the field: cut and terminated.
  FormatByMask("", "nn:nn", "nicht gesetzt", s.field, sizeof s.field);
  EXPECT_STREQ(s.field, "nicht");
  FormatByMask("123456789", "NNNNNNNNN", nullptr, s.field, sizeof s.field);
  EXPECT_STREQ(s.field, "12345");
  EXPECT_EQ(std::string(s.after, 4), "####");
}

// A null input is treated as empty, so "nn" gives "00"; a null mask gives an empty output.
TEST(FormatByMask, NullInputAndMaskAreEmpty) {
  char out[8] = "junk";
  FormatByMask(nullptr, "nn", nullptr, out);
  EXPECT_STREQ(out, "00");
  FormatByMask("12", nullptr, nullptr, out);
  EXPECT_STREQ(out, "");
}

TEST(FormatByMask, LettersOfTheMasks) {
  // Plain ASCII letters count, and so do the codes from 0xC0 to 0xFF tested here except 0xD7 and
  // 0xF7; 0xBF, digits and space do not.
  EXPECT_TRUE(IsMaskLetter('a'));
  EXPECT_TRUE(IsMaskLetter('Z'));
  EXPECT_TRUE(IsMaskLetter(0xC0));
  EXPECT_TRUE(IsMaskLetter(0xD6));
  EXPECT_FALSE(IsMaskLetter(0xD7));
  EXPECT_TRUE(IsMaskLetter(0xD8));
  EXPECT_FALSE(IsMaskLetter(0xF7));
  EXPECT_TRUE(IsMaskLetter(0xFF));
  EXPECT_FALSE(IsMaskLetter(0xBF));
  EXPECT_FALSE(IsMaskLetter('5'));
  EXPECT_FALSE(IsMaskLetter(' '));
}

}  // namespace
