// Parsed form of a storage file (internal).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct StoredValue {
  enum Kind { NUMBER, TEXT, WORD } kind = NUMBER;
  long long number = 0;
  std::string text;  // CP1252 for TEXT, ASCII for WORD
};

struct StoredAttr {
  std::string key;
  int line = 0;
  std::vector<StoredValue> values;
};

struct StoredObject {
  std::string cls;
  int line = 0;
  std::vector<StoredAttr> attrs;
  std::vector<std::unique_ptr<StoredObject>> children;
};

struct ParsedStorage {
  std::map<std::string, std::map<int, std::string>> tables;
  std::map<std::string, std::unique_ptr<StoredObject>> windows;
};

// Parses storage text; false and "name:line: what" in error when it is malformed.
bool ParseStorageText(const std::string& text, const std::string& fileName, ParsedStorage& out,
                      std::string& error);

}  // namespace kit
