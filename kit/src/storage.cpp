/*
 * Loads storage files that hold string tables and window descriptions, and builds real windows
 * from them. The constructor finds the file on the search path, reads it, drops a UTF-8 byte order
 * mark and hands the text to ParseStorageText; on any failure error_ keeps a message and ok_ stays
 * false. Class names map to factory functions in a static table that RegisterObjectTable can
 * extend, and user functions named in files come from a separate registry, which must be filled
 * before LoadWindow runs. LoadWindow builds all child objects first and tests the window's own
 * attributes on a scratch window, so a failed load leaves the target window unchanged.
 */
#include "kit/storage.h"

#include <cstring>
#include <map>

#include "kit/manager.h"
#include "platform/files.h"
#include "platform/text.h"
#include "storage_parse.h"

namespace kit {

// Storage consulted by DefaultLanguage; its destructor clears this pointer.
Storage* Storage::defaultStorage = nullptr;

// Maps the extension after the last dot, ignoring case, to a language code; "res/APP.ger" gives
// "de". The result is empty with no dot, when the dot lies in a directory part ("a.b/c"), or for
// an unknown extension. Only '/' counts as a separator.
std::string LanguageOfFile(const std::string& path) {
  static const struct { const char* ext; const char* lang; } kExts[] = {
      {"GER", "de"}, {"GB", "en"}, {"FRA", "fr"}, {"ITA", "it"}, {"NL", "nl"}};
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::string();
  std::string ext = path.substr(dot + 1);
  for (const auto& e : kExts)
    if (plat::EqualNoCase(ext, e.ext)) return e.lang;
  return std::string();
}

std::string Storage::DefaultLanguage() {
  // Empty when no default storage is set or when it failed to load.
  return defaultStorage && defaultStorage->Ok() ? LanguageOfFile(defaultStorage->Path()) : std::string();
}

// ---- tables of classes and user functions --------------------------------------

namespace {
// Each factory makes an object with zero geometry and empty text, which the file's attributes then
// fill in. Some names share one type (both image names, both menus, both menu items). The geometry
// manager's factory gives null, so Children skips that entry without an error.
std::map<std::string, Object* (*)()>& Classes() {
  static std::map<std::string, Object* (*)()> classes = {
      {"UIW_WINDOW", [] { return static_cast<Object*>(new Window(0, 0, 0, 0)); }},
      {"UIW_BORDER", [] { return static_cast<Object*>(new Border()); }},
      {"UIW_TITLE", [] { return static_cast<Object*>(new Title("")); }},
      {"UIW_PROMPT", [] { return static_cast<Object*>(new Prompt(0, 0, "")); }},
      {"UIW_STRING", [] { return static_cast<Object*>(new String(0, 0, 0, "")); }},
      {"UIW_TEXT", [] { return static_cast<Object*>(new Text(0, 0, 0, 1, "")); }},
      {"UIW_INTEGER", [] { return static_cast<Object*>(new Integer(0, 0, 0)); }},
      {"UIW_DATE", [] { return static_cast<Object*>(new Date(0, 0, 0)); }},
      {"UIW_TIME", [] { return static_cast<Object*>(new Time(0, 0, 0)); }},
      {"UIW_IMAGE", [] { return static_cast<Object*>(new Image(0, 0, 0, 0, "")); }},
      {"UIW_ICON", [] { return static_cast<Object*>(new Image(0, 0, 0, 0, "")); }},
      {"UIW_BUTTON", [] { return static_cast<Object*>(new Button(0, 0, 0, "")); }},
      {"UIW_GROUP", [] { return static_cast<Object*>(new Group(0, 0, 0, 0, "")); }},
      {"UIW_SCROLL_BAR", [] { return static_cast<Object*>(new ScrollBar()); }},
      {"UIW_COMBO_BOX", [] { return static_cast<Object*>(new ComboBox(0, 0, 0, 0)); }},
      {"UIW_VT_LIST", [] { return static_cast<Object*>(new VtList(0, 0, 0, 0)); }},
      {"UIW_SPIN_CONTROL", [] { return static_cast<Object*>(new SpinControl(0, 0, 0, nullptr)); }},
      {"UIW_NOTEBOOK", [] { return static_cast<Object*>(new Notebook(0, 0, 0, 0)); }},
      {"UIW_STATUS_BAR", [] { return static_cast<Object*>(new StatusBar()); }},
      {"UIW_TOOL_BAR", [] { return static_cast<Object*>(new ToolBar(0, 0, 0, 0)); }},
      {"UIW_PULL_DOWN_MENU", [] { return static_cast<Object*>(new Menu()); }},
      {"UIW_POP_UP_MENU", [] { return static_cast<Object*>(new Menu()); }},
      {"UIW_PULL_DOWN_ITEM", [] { return static_cast<Object*>(new MenuItem("")); }},
      {"UIW_POP_UP_ITEM", [] { return static_cast<Object*>(new MenuItem("")); }},
      // The geometry manager only places objects; the display does that here.
      {"UI_GEOMETRY_MANAGER", [] { return static_cast<Object*>(nullptr); }},
  };
  return classes;
}

// Registry of user functions; it starts empty and only RegisterUserFunctions fills it.
std::map<std::string, UserFunction>& Functions() {
  static std::map<std::string, UserFunction> fns;
  return fns;
}
}  // namespace

// Walks entries until one has a null name, and does nothing for a null table. A name registered
// again replaces its earlier factory.
void RegisterObjectTable(const ClassEntry* entries) {
  for (; entries && entries->name; ++entries) Classes()[entries->name] = entries->make;
}

void RegisterUserFunctions(const UserFunctionEntry* entries) {
  for (; entries && entries->name; ++entries) Functions()[entries->name] = entries->fn;
}

// Null for a name that was never registered.
UserFunction FindUserFunction(const std::string& name) {
  auto it = Functions().find(name);
  return it == Functions().end() ? nullptr : it->second;
}

// After this, LoadWindow fails for any window that uses a function attribute.
void ClearUserFunctions() { Functions().clear(); }

// ---- string tables -----------------------------------------------------------------

char* StringTable::Item(int n) {
  // Returns a writable pointer into the item's own NUL-terminated buffer, or null when the item is
  // missing. Calling Set again for the same number replaces the buffer that the pointer refers to.
  auto it = items_.find(n);
  return it == items_.end() ? nullptr : it->second.data();
}

// A missing item reads as an empty string.
const char* StringTable::Text(int n) {
  char* p = Item(n);
  return p ? p : "";
}

void StringTable::Set(int n, const std::string& text) {
  std::vector<char> v(text.begin(), text.end());
  v.push_back('\0');
  items_[n] = std::move(v);
}

// ---- storage -----------------------------------------------------------------------

Storage::Storage(const char* name) {
  // A null name is searched as an empty name.
  std::string plain = name ? name : "";
  // Uses the application's search path when one exists, otherwise a newly made SearchPath.
  if (Application* a = App()) path_ = a->searchPath().Find(plain);
  else path_ = SearchPath().Find(plain);
  if (path_.empty()) {
    error_ = plain + ": not found";
    return;
  }
  std::string text;
  if (!plat::ReadWholeFile(path_, text)) {
    error_ = path_ + ": cannot be read";
    return;
  }
  std::string display = plat::BaseName(path_);
  ParsedStorage parsed;
  // Drops a UTF-8 byte order mark so that the first token starts at the first real character.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // On a parse error the parser has already filled error_ as "name:line: what" with the base name;
  // tables and windows stay empty.
  if (!ParseStorageText(text, display, parsed, error_)) return;
  tables_ = std::move(parsed.tables);
  windows_ = std::move(parsed.windows);
  // Set last, so that ok_ is true only when every step succeeded.
  ok_ = true;
}

// Parses text with no file access; fileName serves both as Path() and as the name in messages. A
// Storage is always returned, so callers must check Ok().
std::unique_ptr<Storage> Storage::FromText(const std::string& text, const std::string& fileName) {
  std::unique_ptr<Storage> s(new Storage());
  s->path_ = fileName;
  ParsedStorage parsed;
  std::string t = text;
  if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) t.erase(0, 3);
  if (ParseStorageText(t, fileName, parsed, s->error_)) {
    s->tables_ = std::move(parsed.tables);
    s->windows_ = std::move(parsed.windows);
    s->ok_ = true;
  }
  return s;
}

Storage::~Storage() {
  // Keeps DefaultLanguage from reading a destroyed storage.
  if (defaultStorage == this) defaultStorage = nullptr;
}

// Returns a newly allocated copy of the named table, or null when the storage failed, the name is
// null or the table is unknown.
StringTable* Storage::LoadStringTable(const char* name) const {
  if (!ok_ || !name) return nullptr;
  auto it = tables_.find(name);
  if (it == tables_.end()) return nullptr;
  auto* t = new StringTable();
  t->name_ = name;
  for (auto& [n, text] : it->second) t->Set(n, text);
  return t;
}

bool Storage::HasWindow(const char* name) const { return ok_ && name && windows_.count(name); }

std::vector<std::string> Storage::WindowNames() const {
  std::vector<std::string> names;
  for (auto& [n, w] : windows_) names.push_back(n);
  return names;
}

namespace {

class Builder {
 public:
  Builder(const std::string& file) : file_(file) {}

  // Records the first failure as "file:line: what" and returns false, so callers can write return
  // Fail(...).
  bool Fail(int line, const std::string& what) {
    error = file_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  // Within each pass the attributes are applied in file order, so a key given twice keeps its last
  // value.
  bool Apply(Object* o, const StoredObject& s) {
    // Flags and lengths first, so that texts are cut as the object would cut them.
    for (const StoredAttr& a : s.attrs) {
      if (a.key == "flags") {
        // The parser's shape check guarantees one number here, so values[0] exists.
        unsigned f = static_cast<unsigned>(a.values[0].number);
        if (o->SearchId() == ID_STRING || o->SearchId() == ID_TEXT) f &= ~OF_NO_ALLOCATE;  // no buffer to edit
        o->SetFlags(f);
      } else if (a.key == "max") {
        auto* str = dynamic_cast<String*>(o);
        if (!str) return Fail(a.line, "'max' applies only to text fields");
        str->SetMaxLength(static_cast<int>(a.values[0].number));
      } else if (a.key == "bflags") {
        auto* b = dynamic_cast<Button*>(o);
        if (!b) return Fail(a.line, "'bflags' applies only to buttons");
        b->SetButtonFlags(static_cast<unsigned>(a.values[0].number));
      } else if (a.key == "sflags") {
        auto* str = dynamic_cast<String*>(o);
        if (!str) return Fail(a.line, "'sflags' applies only to text fields");
        str->SetStringFlags(static_cast<unsigned>(a.values[0].number));
      }
    }
    for (const StoredAttr& a : s.attrs) {
      // v is null only for keys that take no values (selected, horizontal, default), and those
      // branches never read it.
      const StoredValue* v = a.values.empty() ? nullptr : &a.values[0];
      if (a.key == "id") {
        o->SetNumberId(static_cast<int>(v->number));
      } else if (a.key == "name") {
        o->SetStoredName(v->text);
      } else if (a.key == "at") {
        // The four numbers are passed in the order they appear in the file.
        o->SetGeometry(static_cast<int>(a.values[0].number), static_cast<int>(a.values[1].number),
                       static_cast<int>(a.values[2].number), static_cast<int>(a.values[3].number));
      } else if (a.key == "text") {
        o->SetText(v->text.c_str());
      } else if (a.key == "value") {
        o->SetValue(static_cast<int>(v->number));
      } else if (a.key == "function") {
        // The name must have been registered through RegisterUserFunctions before the window is
        // loaded.
        UserFunction fn = FindUserFunction(v->text);
        if (!fn) return Fail(a.line, "unknown user function '" + v->text + "'");
        o->SetUserFunction(fn);
      } else if (a.key == "list") {
        auto* c = dynamic_cast<ComboBox*>(o);
        if (!c) return Fail(a.line, "'list' applies only to combo boxes");
        c->SetListHeight(static_cast<int>(v->number));
      } else if (a.key == "selected") {
        auto* b = dynamic_cast<Button*>(o);
        if (!b) return Fail(a.line, "'selected' applies only to buttons");
        // The attribute's presence alone selects the button; it carries no value.
        b->SetSelected(true);
      } else if (a.key == "default") {
        auto* b = dynamic_cast<Button*>(o);
        if (!b) return Fail(a.line, "'default' applies only to buttons");
        b->SetDefault(true);
      } else if (a.key == "horizontal") {
        auto* sb = dynamic_cast<ScrollBar*>(o);
        if (!sb) return Fail(a.line, "'horizontal' applies only to scroll bars");
        sb->SetKind(ScrollBar::HORIZONTAL);
      } else if (a.key == "picture") {
        auto* im = dynamic_cast<Image*>(o);
        if (!im) return Fail(a.line, "'picture' applies only to images");
        im->SetText(v->text.c_str());
      }
      // lflags: list looks, kept by nobody.
    }
    return true;
  }

  // Builds the children of s; on failure nothing is left behind.
  bool Children(const StoredObject& s, std::vector<Object*>& built) {
    for (const auto& c : s.children) {
      auto it = Classes().find(c->cls);
      if (it == Classes().end()) {
        for (Object* o : built) delete o;
        built.clear();
        return Fail(c->line, "unknown class '" + c->cls + "'");
      }
      // A null result (the geometry manager) skips this entry with its attributes and its
      // children, and those children are never checked.
      Object* o = it->second ? it->second() : nullptr;
      if (!o) continue;
      std::vector<Object*> grand;
      auto* cont = dynamic_cast<Container*>(o);
      if (!c->children.empty() && !cont) {
        delete o;
        for (Object* b : built) delete b;
        built.clear();
        return Fail(c->line, c->cls + " cannot hold objects");
      }
      // Grandchildren are built into their own list, and a failed recursive call has already
      // deleted them, so only o and its built siblings are left to free.
      if (!Apply(o, *c) || !Children(*c, grand)) {
        delete o;
        for (Object* b : built) delete b;
        built.clear();
        return false;
      }
      // cont is non-null here, because a class that is not a container and has children was
      // rejected above.
      for (Object* g : grand) cont->Add(g);
      built.push_back(o);
    }
    return true;
  }

  std::string error;

 private:
  std::string file_;
};

}  // namespace

// Returns false and sets *error (when error is given) without changing window; on success window
// gets the stored name, its attributes and the built children.
bool Storage::LoadWindow(const char* name, Window* window, std::string* error) const {
  auto fail = [&](const std::string& e) {
    if (error) *error = e;
    return false;
  };
  // Reports the constructor's error when there is one.
  if (!ok_) return fail(error_.empty() ? "storage file not open" : error_);
  if (!name || !window) return fail("no window name");
  auto it = windows_.find(name);
  if (it == windows_.end()) return fail(plat::BaseName(path_) + ": no window \"" + name + "\"");
  // Messages name the file by its base name only.
  Builder b(plat::BaseName(path_));
  std::vector<Object*> built;
  if (!b.Children(*it->second, built)) return fail(b.error);
  // Apply to the window only once everything was built; its own attributes cannot fail
  // except for keys that do not fit a window.
  Window probe(0, 0, 0, 0);
  // A failure here, such as 'max' on a window or an unknown function, frees the built children and
  // leaves the target untouched.
  if (!b.Apply(&probe, *it->second)) {
    for (Object* o : built) delete o;
    return fail(b.error);
  }
  window->SetStoredName(name);
  // The result is ignored, since the same attributes already succeeded on the scratch window.
  b.Apply(window, *it->second);
  for (Object* o : built) window->Add(o);
  return true;
}

}  // namespace kit
