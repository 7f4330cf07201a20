// Storage files: stored windows and numbered string tables in a UTF-8 text file
// (kit/STORAGE-FORMAT.md), opened by plain name through the search path.
//
// Offers: Storage (open, check, load windows and string tables), StringTable (items by
// number as mutable CP1252 texts that stay valid after the storage file is closed), the
// object table (class names of stored objects) and the user-function table (callbacks named
// in stored objects).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/controls.h"

namespace kit {

struct StoredObject;  // parsed form, internal

class StringTable {
 public:
  StringTable() = default;
  const std::string& Name() const { return name_; }
  // Item n as a mutable NUL-terminated text, nullptr when the table has no item n.
  char* Item(int n);
  // Item n, or "" when it is missing.
  const char* Text(int n);
  bool Has(int n) const { return items_.count(n) != 0; }
  int Count() const { return static_cast<int>(items_.size()); }
  void Set(int n, const std::string& text);

 private:
  friend class Storage;
  std::string name_;
  std::map<int, std::vector<char>> items_;
};

class Storage {
 public:
  // Finds the file through the application's search path (or takes a path with '/').
  explicit Storage(const char* name);
  // Reads storage text directly (tests, fuzzing); fileName is used in error messages.
  static std::unique_ptr<Storage> FromText(const std::string& text, const std::string& fileName);
  ~Storage();

  // False when the file was not found or is malformed; Error() says why ("file:line: ...").
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

  // A new table (owned by the caller), nullptr when the file has none of that name.
  StringTable* LoadStringTable(const char* name) const;
  bool HasWindow(const char* name) const;
  std::vector<std::string> WindowNames() const;
  // Fills window with the stored window: geometry, flags, name, children. false and a
  // message in error when it is missing or names an unknown class or user function.
  bool LoadWindow(const char* name, Window* window, std::string* error = nullptr) const;

  // The kit's default storage, from which Window(name) loads.
  static Storage* defaultStorage;
  // The language of the default storage when it is a language file (see LanguageOfFile).
  static std::string DefaultLanguage();

 private:
  Storage() = default;
  bool Parse(const std::string& text);
  bool ok_ = false;
  std::string path_;
  std::string error_;
  std::map<std::string, std::map<int, std::string>> tables_;  // CP1252 texts
  std::map<std::string, std::unique_ptr<StoredObject>> windows_;
};

// The language a language file holds, from its extension: ".GER" de, ".GB" en, ".FRA" fr,
// ".ITA" it, ".NL" nl (any case); "" for any other file. The Qt display gives its own
// texts (the buttons of message boxes) in that language.
std::string LanguageOfFile(const std::string& path);

// Class names a storage file may use: the kit's classes (UIW_WINDOW, UIW_BUTTON, ...) are
// always there; a program may add its own.
struct ClassEntry {
  const char* name;
  Object* (*make)();
};
void RegisterObjectTable(const ClassEntry* entries);  // ends with {nullptr, nullptr}

struct UserFunctionEntry {
  const char* name;
  UserFunction fn;
};
void RegisterUserFunctions(const UserFunctionEntry* entries);  // ends with {nullptr, nullptr}
UserFunction FindUserFunction(const std::string& name);
void ClearUserFunctions();  // tests

}  // namespace kit
