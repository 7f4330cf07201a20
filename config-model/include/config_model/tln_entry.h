// One extension's settings apart from its number (the number lives in the record's
// TlnNumbers). Plain data; the fields from Firma to SonstigesText are the entry's stored
// block of STORED_SIZE bytes, in this order, without gaps.
#pragma once

class CTlnEntry {
 public:
  CTlnEntry();  // applies SetDefaults

  void SetDefaults();
  // 1 for the special types 5 and 6, which the slot walk skips unless asked.
  int IsSpecialType() const;

  // Type and rights-class texts (MEN items); the empty text for a value without one. The
  // setters compare exactly with the table texts, first match wins; an unmatched text
  // leaves the field as it is.
  const char* GetTypeText() const;
  void SetTypeFromText(const char* text);
  const char* GetRightsText() const;
  void SetRightsFromText(const char* text);

  int Firma;           // 0 = company 1, 1 = company 2
  int TlnTyp;          // 1-7; 0 = slot without an extension
  int RechteKlasse;    // 1-6
  char KlasseText[11];  // MEN 181, 145 or 230
  int FeatureFlags[15];
  int Reserved1;
  int UmlSofortAktiv;
  char UmlSofortRnr[25];
  int UmlBesetztAktiv;
  char UmlBesetztRnr[25];
  int UmlZeitAktiv;
  char UmlZeitRnr[25];
  char UmlDelay[6];
  char OutMsn[25];  // MEN 258 = none
  int SonstigesMode;
  int OrgGroupFlags[4];
  char HotlineRnr[25];
  char HotlineDelay[6];
  char Zeit1[10];  // "hh:mm" or MEN 100 = not set
  char Zeit2[10];
  int WeekdayFlags[7];
  char GebFaktor[6];
  char GebLimit[6];
  int GebCounter;  // thousandths of the currency unit; -1 = no value
  int GebReset;
  char MeteringPulse[6];
  int GebInfo;
  int GebAnrufe;
  int GebGespraeche;
  int GebVerbindung;
  int GebZiel;
  char SonstigesText[10];  // MEN 205 or 204

  static constexpr int STORED_SIZE = 360;
};
