// The system view as the port set-up check reads it: one group per unit, showing the unit's
// model name and, per ISDN port, a combo with the port-kind text. The system-view window
// implements it and sets the record's AnlageWindow while it is open.
#pragma once

class IPortSetupView {
 public:
  virtual ~IPortSetupView() = default;
  // Whether the view holds the group of unit 0 or unit 1.
  virtual bool HasUnitGroup(int unit) const = 0;
  // The model name the unit's group shows, or null when it shows none.
  virtual const char* GroupModelName(int unit) const = 0;
  // The text of the kind combo of port 0-3 in the unit's group, or null when the group has
  // no combo for that port (the port is then not present).
  virtual const char* PortKindText(int unit, int port) const = 0;
};
