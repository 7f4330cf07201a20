// Requests of class ANL: system items, configuration sessions, memory, flash, error log and
// remote maintenance.
#include <cstring>

#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "request_writer.h"

using cti::RequestWriter;

namespace {
int Get(unsigned char item) { return RequestWriter(K_CTI_ANL, K_CTI_GET, item).Send(); }
int Set(unsigned char item) { return RequestWriter(K_CTI_ANL, K_CTI_SET, item).Send(); }
int GetByte(unsigned char item, int value) { return RequestWriter(K_CTI_ANL, K_CTI_GET, item).Byte(value).Send(); }
int SetByte(unsigned char item, int value) { return RequestWriter(K_CTI_ANL, K_CTI_SET, item).Byte(value).Send(); }
// A zero number of an X.31 pair means "no number".
int X31Number(int value) { return value == 0 ? 0xFF : value; }

constexpr unsigned char kItemVersion = 3;
constexpr unsigned char kItem0C = 12;
constexpr unsigned char kItemCancel = 24;
constexpr unsigned char kItemChecksum = 25;
constexpr unsigned char kItem1A = 26;
constexpr unsigned char kItemRestart = 28;
constexpr unsigned char kItemMaintenanceCode = 29;
constexpr unsigned char kItemMaintenanceEnd = 30;
constexpr unsigned char kItemCodeMatched = 36;
constexpr unsigned char kItem25 = 37;
constexpr unsigned char kItemMemory = 44;
constexpr unsigned char kItemFlashBank = 45;
constexpr unsigned char kItemFlashCheck = 46;
constexpr unsigned char kItemDownload = 47;
constexpr int kRawDownloadEndSize = 30;
}  // namespace

int CtiGetAnlTyp() { return Get(ANL_TYP); }
int CtiGetAnlItem03() { return Get(kItemVersion); }
int CtiGetAnlBetriebsart() { return Get(ANL_BETRIEBSART); }

int CtiSetAnlBetriebsart(int type, int language, const char* pttText) {
  return RequestWriter(K_CTI_ANL, K_CTI_SET, ANL_BETRIEBSART).Byte(type).Byte(language).TextField(pttText, 9).Send();
}

int CtiGetAnlMaxPara() { return Get(ANL_MAX_PARA); }
int CtiGetAnlItem0C() { return Get(kItem0C); }
int CtiGetAnlFernschalten() { return Get(ANL_FERNSCHALTEN); }
int CtiSetAnlFernschalten(int value) { return SetByte(ANL_FERNSCHALTEN, value); }

int CtiGetAnlX31Kfg(int pair, int port) {
  return RequestWriter(K_CTI_ANL, K_CTI_GET, ANL_X31_KFG).Byte(pair).Byte(port).Send();
}

int CtiSetAnlX31Kfg(int p1, int p2, int p3, int p4, int p5, int p6) {
  return RequestWriter(K_CTI_ANL, K_CTI_SET, ANL_X31_KFG)
      .Byte(p1).Byte(X31Number(p2)).Byte(p3).Byte(X31Number(p4)).Byte(p5).Byte(X31Number(p6))
      .Send();
}

int CtiGetAnlMasterSlave() { return Get(ANL_MASTER_SLAVE); }
int CtiSetAnlMasterSlave(int slave) { return SetByte(ANL_MASTER_SLAVE, slave); }
int CtiGetAnlKfgStart() { return Get(ANL_KFG_START); }
int CtiGetAnlKfgEnde() { return Get(ANL_KFG_ENDE); }
int CtiGetAnlKfgDataStart() { return Get(ANL_KFG_DATA_START); }
int CtiGetAnlKfgDataEnde() { return Get(ANL_KFG_DATA_ENDE); }
int CtiSetAnlItem18() { return Set(kItemCancel); }
int CtiGetAnlItem19() { return Get(kItemChecksum); }
int CtiGetAnlItem1A() { return Get(kItem1A); }
int CtiGetAnlFehlerprotokoll(int first) { return GetByte(ANL_FEHLERPROTOKOLL, first); }
int CtiDelAnlFehlerprotokoll() { return RequestWriter(K_CTI_ANL, K_CTI_DEL, ANL_FEHLERPROTOKOLL).Send(); }
int CtiSetAnlItem1C() { return Set(kItemRestart); }
int CtiGetAnlItem1D() { return Get(kItemMaintenanceCode); }
int CtiSetAnlItem1E() { return Set(kItemMaintenanceEnd); }
int CtiAnswerAnlItem24() {
  return RequestWriter(K_CTI_ANL, K_CTI_GET | CTI_ANSWER, kItemCodeMatched).Send();
}
int CtiSetAnlItem25() { return Set(kItem25); }

int CtiGetAnlItem2C(std::uint32_t address, int count) {
  return RequestWriter(K_CTI_ANL, K_CTI_GET, kItemMemory).U32Be(address).Byte(count).Send();
}

int CtiSetAnlItem2C(std::uint32_t address, const unsigned char* bytes, int count) {
  RequestWriter w(K_CTI_ANL, K_CTI_SET, kItemMemory);
  // The count travels in one byte; the frame holds 241 bytes behind the address header.
  if (count < 0 || count > 255) w.Refuse();
  return w.U32Be(address).Byte(count).Bytes(bytes, count).Send();
}

int CtiDelAnlItem2C(std::uint32_t start, std::uint32_t end) {
  return RequestWriter(K_CTI_ANL, K_CTI_DEL, kItemMemory).U32Be(start).U32Be(end).Send();
}

int CtiGetAnlItem2D(int value) { return GetByte(kItemFlashBank, value); }
int CtiSetAnlItem2D(int bank) { return SetByte(kItemFlashBank, bank); }
int CtiGetAnlItem2E(int value) { return GetByte(kItemFlashCheck, value); }

int CtiSetAnlItem2F(int value) {
  CtiFrameLock lock;
  // From here on the exchange's blocks are download data, not link frames, and its answer to
  // this request is the first of them. The receive thread may read that answer before this
  // thread is back from the hand-over: raw mode goes on first, or the answer would be taken
  // for a broken link frame and the download would wait for it for ever.
  CtiCapiSetRawMode();
  const int sent = SetByte(kItemDownload, value);
  if (!sent) CtiCapiClearRawMode();  // the exchange stays out of download mode
  return sent;
}

int CtiDelAnlItem2F() {
  CtiFrameLock lock;
  CtiPrepareFrame(g_CtiUnit.load());
  g_CtiFrame[CTI_OFS_TYPE] = CtiType(K_CTI_ANL, K_CTI_DEL);
  g_CtiFrame[CTI_OFS_ITEM] = kItemDownload;
  g_CtiFrame[CTI_OFS_N] = 0;
  // The block carries 30 bytes from byte 0; its count byte is the frame's own and the bytes
  // behind the header are zero rather than whatever earlier frames left there.
  g_CtiFrame[CTI_OFS_COUNT] = 9;
  std::memset(g_CtiFrame + CTI_OFS_DATA, 0, kRawDownloadEndSize - CTI_OFS_DATA);
  return CtiSendRaw(g_CtiFrame, kRawDownloadEndSize);
}
