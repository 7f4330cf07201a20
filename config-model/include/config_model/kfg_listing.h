// The configuration listing: a readable text of the whole record, line by line from the line
// formats of the PRN table, and the reader that hands its lines to the list printer.
#pragma once
#include <cstddef>
#include <string>

// The listing being written: the lines are gathered and saved in one go, so a listing that
// cannot be written leaves no half file and is reported.
class CListingOutput {
 public:
  std::string text;
};

// The written listing opened again for printing.
class CListingFile {
 public:
  explicit CListingFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // Reads the next line that is not blank into the zeroed buffer: up to and with its newline,
  // or size - 1 characters. 0 at the end of the file.
  int ReadLine(char* buffer, int size);
  static int IsBlankLine(const char* text);

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// nullptr when the file cannot be read.
CListingFile* OpenListingForRead(const char* path);
void CloseListing(CListingFile* file);

// MEN text n formatted with the integer, in one buffer that the next call overwrites.
const char* FormatMenText(int men, int value);
// PRN text n with every backslash + 'n' turned into a newline; valid until the next call.
const char* GetPrnText(int prn);
