// The .cfg file: a fixed part (header, presence flags, system block, 81 entry blocks) and then
// the stored blocks of each present unit and of the tables it owns, every field little-endian
// at its fixed offset, with the choice texts coded so the file does not depend on the language.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class CAnlUnit;
class CKfgRecord;

inline constexpr char KFG_FILE_HEADER[] = "Tarvel98 Datenfile";  // 19 bytes with its NUL
inline constexpr unsigned KFG_FILE_VERSION = 0x0100;
inline constexpr std::size_t KFG_FILE_FIXED_SIZE = 32222;
inline constexpr std::size_t KFG_FILE_UNIT_OFFSET = 102;        // u32 unit 0, unit 1 present
inline constexpr std::size_t KFG_FILE_ENTRY_FLAG_OFFSET = 110;  // u32 per slot
inline constexpr std::size_t KFG_FILE_PART_FLAG_OFFSET = 434;   // 10 x u32 per unit
inline constexpr std::size_t KFG_FILE_SYSTEM_OFFSET = 514;
inline constexpr std::size_t KFG_FILE_ENTRY_OFFSET = 3062;
// Both units with every table: nothing valid is longer.
inline constexpr std::size_t KFG_FILE_MAX_SIZE = 117058;

// The texts the reader shows as they stand (not taken from the language tables).
inline constexpr char KFG_TEXT_BAD_SIZE[] = "Dateigr\xF6\xDF" "e fehlerhaft";
inline constexpr char KFG_TEXT_NO_MEMORY[] = "nicht gen\xFCgend Speicher";
inline constexpr char KFG_TEXT_BAD_FORMAT[] = "Falsches Dateiformat";
// The MSG item of the empty-file message.
inline constexpr int KFG_MSG_EMPTY_FILE = 802;

// Saves g_KfgRecord to its KfgFileName through the atomic save: 1 when the file was written,
// 0 when it was not (MSG 79 when the file cannot be created, MSG 105 when writing it failed;
// the file that was there stays as it was) or there is no record or no name (no message).
// The texts are coded for the image and read in the current language again afterwards,
// whatever happened.
int SaveKfgFile();

// Reads the .cfg file at path and, when it is valid, replaces g_KfgRecord with what it holds
// (KfgFileName = path, StartPassword empty, texts in the current language): 1. On any refusal
// one error message and 0, and the current record stays exactly as it was. An empty path
// does nothing (0).
int LoadKfgFile(const char* path);

// Whether the current record holds edits that would be lost with it: its image as a file takes
// it (texts as they stand) against the image noted when it was last loaded, saved, read out
// completely or made new. A load and a save note it here; the configurator notes the others.
void KfgNoteUnchanged();
bool KfgChangedSinceNoted();

// The pieces of the two above. image is the fixed part (KFG_FILE_FIXED_SIZE bytes).
// SetKfgUnitFlags: the present flag of unit unitIndex and, for a unit, one flag per owned table.
void SetKfgUnitFlags(std::string& image, const CAnlUnit* unit, int unitIndex);
// Appends the unit block and the blocks of its tables, in file order.
void WriteKfgUnit(std::string& file, const CAnlUnit& unit);
// Writes the file atomically to path: 1, or 0 after MSG 79 / MSG 105.
int WriteKfgFile(const std::string& file, const char* path);
// Creates unit unitIndex of record from the file when flagged, with the tables it flags, and
// returns the read position after its parts. The caller has checked the announced length.
std::size_t ReadKfgUnit(std::string_view file, std::size_t pos, int unitIndex, CKfgRecord& record);
// The length the flags of a file's fixed part announce (any non-zero flag counts; the part
// flags of an absent unit do not); 0 for data shorter than the fixed part.
std::size_t KfgAnnouncedSize(std::string_view file);

// The memory the reader takes for a file's bytes (null when there is none). Tests install one
// that fails as a full heap would; null restores new[]. Returns the one installed before.
using KfgAllocateFn = char* (*)(std::size_t size);
KfgAllocateFn SetKfgAllocator(KfgAllocateFn fn);
