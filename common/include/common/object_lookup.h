// Lookup of window objects in the kit's object tree by name (case-insensitive) or number.
// Each asks the root itself first (information request 2 or 1: the root and its direct
// children) and then, for roots that hold children (search id above 1000), searches the
// children in order, depth-first; the first hit wins.
#pragma once

namespace kit {
class Object;
}

kit::Object* FindObjectByName(const char* name, kit::Object* root);
kit::Object* FindObjectById(int number, kit::Object* root);
// Asks the start object (without descending); then, unless its search id is 0, searches its
// parent's whole subtree, then the grandparent's and so on up to the top-level window.
kit::Object* FindObjectByNameUp(const char* name, kit::Object* start);
