/*
 * Passes each report to one global sink installed by SetKfgMessageSink, which returns the previous
 * sink for restoring; with no sink installed, reports are dropped.
 */
#include "config_model/kfg_messages.h"

namespace {
KfgMessageFn g_Sink = nullptr;
}

KfgMessageFn SetKfgMessageSink(KfgMessageFn fn) {
  KfgMessageFn old = g_Sink;
  g_Sink = fn;
  return old;
}

void KfgReport(int kind, int err, const char* arg, int err2) {
  if (g_Sink != nullptr) g_Sink(KfgMessage{kind, err, err2, arg});
}

void KfgReportMsg(int kind, int msg, const char* arg) {
  if (g_Sink != nullptr) g_Sink(KfgMessage{kind, 0, 0, arg, msg});
}

void KfgReportText(int kind, const char* text) {
  if (g_Sink != nullptr) g_Sink(KfgMessage{kind, 0, 0, nullptr, 0, text});
}
