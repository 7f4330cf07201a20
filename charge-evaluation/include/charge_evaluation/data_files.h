// The charge (.GDS) and call-list (.ANR) data files in every version the program has written,
// their loading into the images, the open and save commands and the text exports beside the
// data files (.ASC, .ANC).
//
// A load builds the new image beside the current one and replaces it only when the file was
// taken, so a refused file leaves records, count, flags, date range and paths as they were.
// Every file is written through plat::AtomicSave: a failed write keeps the old file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "charge_evaluation/geb_data.h"

inline constexpr int MSG_NO_MEMORY = 14;
inline constexpr int MSG_CANNOT_OPEN = 30;  // %s the path
inline constexpr int MSG_NO_SIZE = 31;
inline constexpr int MSG_EMPTY_FILE = 32;
inline constexpr int MSG_NO_CHARGES_TO_SAVE = 33;
inline constexpr int MSG_CANNOT_CREATE = 34;  // %s the path
inline constexpr int MSG_WRITE_FAILED = 35;   // %s the path
inline constexpr int MSG_UNKNOWN_FORMAT = 107;
inline constexpr int MSG_OPEN_DROPS_GEB = 905;  // %d unsaved charges, replaced by the file: save first?
inline constexpr int MSG_OPEN_DROPS_ANR = 906;
inline constexpr int MSG_SAVE_HINT = 907;       // second line under MSG 33
inline constexpr int MSG_PATH_TOO_LONG = 908;   // %s the path
inline constexpr int MSG_FILE_CUT_SHORT = 970;  // %d records loaded, the file ends early
inline constexpr int MSG_ONLY_FIRST_FIT = 971;  // %d the image's room, %d the file's count
// The titles of the data-file dialogs: open, then save, each for either kind, charges, calls.
inline constexpr int MSG_TITLE_OPEN_DATA = 954;
inline constexpr int MSG_TITLE_OPEN_GEB = 955;
inline constexpr int MSG_TITLE_OPEN_ANR = 956;
inline constexpr int MSG_TITLE_SAVE_DATA = 957;
inline constexpr int MSG_TITLE_SAVE_GEB = 958;
inline constexpr int MSG_TITLE_SAVE_ANR = 959;

// What a file brings, built beside the images. Result of ParseDataFile: 0 refused (any
// message shown; a file that announces records but holds not one whole gets the format
// message), 1 records to take, 2 a call-list file of the current version without entries
// (accepted, nothing taken).
struct CLoadedData {
  std::uint16_t Kind = FILE_KIND_GEB;
  std::unique_ptr<CGebImage> Geb;
  std::unique_ptr<CAnrImage> Anr;
  bool Sort = false;  // ordered by time once taken
  int Asked = 0;      // the file's record count
  int Held = 0;       // the whole records the file holds
};
int ParseDataFile(const std::uint8_t* buffer, std::uint16_t kind, std::uint32_t length, CLoadedData& out);
// Replaces the image of out.Kind (present, saved, date range); *kind := out.Kind. A file cut
// short (MSG 970) or holding more records than the image's room (MSG 971) is said so.
void TakeLoadedData(CLoadedData& out, std::uint16_t* kind);

// 1 when the file was taken (or is a current call-list file without entries), 0 when not.
int LoadDataFile(const std::uint8_t* buffer, std::uint16_t* kind, std::uint32_t length);
// The V2.0 and V1.x versions (LoadDataFile tries them last).
int LoadOldDataFile(const std::uint8_t* buffer, std::uint16_t* kind, std::uint32_t length);
// The largest data file of the kind (FILE_KIND_GEB_ANR: of either): header and the most
// records its count can name. A larger file is refused before it is read.
std::size_t DataFileSizeLimit(std::uint16_t kind);

// A V1.0 date (month, day, hour, minute in its four bytes) as a V1.1 packed date: the year is
// this year since 1900, or the year before when the month lies after the current month.
void ConvertV10Date(std::uint32_t* date);
// The clock of ConvertV10Date (tests set their own; null: the system's).
extern std::time_t (*g_DataFileClock)();

// The current file versions of the images, as written.
std::string GdsFileBytes();
std::string AnrFileBytes();
std::string AscExportText();
std::string AncExportText();

// The export beside a data file: the extension of its file name replaced by ext.
std::string ExportPath(const std::string& dataPath, const char* ext);
// True when the file name's character after its last '.' is 'A' or 'a' (a call-list file).
bool IsCallListName(const std::string& path);

// The commands. OpenDataFile: 1 when a file was loaded (*kind what it held).
int OpenDataFile(std::uint16_t* kind);
// Saves under a chosen name; 1 when the data file was written. FILE_KIND_GEB_ANR (the main
// window's save) saves the kind KindToSave names, and its dialog offers only that kind.
int SaveDataFileAs(std::uint16_t kind);
// Unsaved charges, else unsaved calls, else the charges when present, else the calls when
// present (charges when there is neither).
std::uint16_t KindToSave();
// Records read from the exchange and not saved (FILE_KIND_GEB or FILE_KIND_ANR).
bool HasUnsaved(std::uint16_t kind);
int UnsavedCount(std::uint16_t kind);
// Unsaved records offered before an action that replaces, removes or leaves them: the question
// (question, formatted with the record count) says why and what; "Yes" opens the save dialog.
// With cancel (the action can still be called off) a save dialog that is cancelled, or a save
// that fails, counts as Cancel: nothing is done and nothing lost. Without cancel the question
// comes again until the records are saved or the user answers "No".
enum class Offer { NOTHING_UNSAVED, SAVED, NOT_SAVED, CANCELLED };
Offer OfferUnsaved(std::uint16_t kind, int question, bool cancellable);
// Write the image to "GebFile" / "AnrFile" and its export; 1 when the data file was written.
int WriteGdsFile();
int WriteAnrFile();
// The exports; 1 when written (skipped, 0, without charges or call list).
int WriteAscExport(const std::string& dataPath);
int WriteAncExport();
