/*
 * Finds toolkit objects by name or number, depth first from a root, by asking each object itself
 * through Information. Search descends only into containers whose SearchId is above 1000.
 * FindObjectByNameUp asks the start object first, then searches each ancestor's subtree, stopping
 * below the window manager.
 */
#include "common/object_lookup.h"

#include "kit/object.h"

namespace {
template <class Ask>
kit::Object* Search(kit::Object* root, const Ask& ask) {
  if (!root) return nullptr;
  if (kit::Object* hit = ask(root)) return hit;
  if (root->SearchId() <= 1000) return nullptr;
  auto* c = dynamic_cast<kit::Container*>(root);
  if (!c) return nullptr;
  for (kit::Object* child : c->Children())
    if (kit::Object* hit = Search(child, ask)) return hit;
  return nullptr;
}
}  // namespace

kit::Object* FindObjectByName(const char* name, kit::Object* root) {
  if (!name) return nullptr;
  return Search(root, [name](kit::Object* o) {
    return static_cast<kit::Object*>(o->Information(kit::I_FIND_NAME, const_cast<char*>(name)));
  });
}

kit::Object* FindObjectById(int number, kit::Object* root) {
  return Search(root, [number](kit::Object* o) {
    int n = number;
    return static_cast<kit::Object*>(o->Information(kit::I_FIND_NUMBER, &n));
  });
}

kit::Object* FindObjectByNameUp(const char* name, kit::Object* start) {
  if (!start || !name) return nullptr;
  if (auto* hit = static_cast<kit::Object*>(start->Information(kit::I_FIND_NAME, const_cast<char*>(name)))) return hit;
  // A start object whose SearchId is 0 is not searched upward.
  if (start->SearchId() == 0) return nullptr;
  // The window manager is not climbed into: a window's name space ends at its top.
  for (kit::Object* p = start->Parent(); p && p->SearchId() != kit::ID_WINDOW_MANAGER; p = p->Parent())
    if (kit::Object* hit = FindObjectByName(name, p)) return hit;
  return nullptr;
}
