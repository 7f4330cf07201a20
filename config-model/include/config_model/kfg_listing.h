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

// The line reading of both: the next line of bytes from pos that is not blank, into the zeroed
// buffer (with its newline, or size - 1 characters); 0 at the end.
int ReadListingLine(const std::string& bytes, std::size_t& pos, char* buffer, int size);

// No listing is larger: the fullest record lists some 11,000 lines, and no written line is
// longer than 200 characters. A larger file is refused before it is read.
inline constexpr std::size_t KFG_LISTING_MAX_SIZE = 4u << 20;

// nullptr when the file cannot be read (also a named pipe, a device, a folder or a file larger
// than KFG_LISTING_MAX_SIZE).
CListingFile* OpenListingForRead(const char* path);
void CloseListing(CListingFile* file);

// MEN text n formatted with the integer, in one buffer that the next call overwrites.
const char* FormatMenText(int men, int value);
// PRN text n with every backslash + 'n' turned into a newline; valid until the next call.
const char* GetPrnText(int prn);

// A listing opened for import, read only. Lines are read from the text as Windows text mode
// gives it (CR LF as LF, a Ctrl-Z ending it).
class CListingReader {
 public:
  // Not open for a file that cannot be read, is no regular file or is larger than
  // KFG_LISTING_MAX_SIZE.
  explicit CListingReader(const char* path);
  // Over text already read (the fuzz target and the tests).
  static CListingReader FromText(std::string text);
  bool IsOpen() const { return open_; }
  // The next line that is not blank, with its newline, or size - 1 characters of it, into the
  // zeroed buffer; 0 at the end of the file.
  int ReadLine(char* buffer, int size);
  static int IsBlankLine(const char* text);
  // The characters after the first '<' up to the next '>', newline or the end; empty without '<'.
  static void ExtractValue(std::string& destination, const char* line);
  // Reads the next line into the line buffer and takes its value; at the end of the file both
  // are empty.
  void ReadValue(std::string& destination, char* line, int size);
  // The whole text and how far the lines have been read.
  const std::string& Text() const { return bytes_; }
  std::size_t Position() const { return pos_; }

 private:
  CListingReader() = default;
  std::string bytes_;
  std::size_t pos_ = 0;
  bool open_ = false;
};

// The whole text matches the pattern, '*' standing for any run of characters (also none) and
// '?' for any one; letters compare exactly.
bool ListingPatternMatches(const char* pattern, const char* text);
