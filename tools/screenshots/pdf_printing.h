// The Qt display with its print dialog answered by a PDF file: prints under the offscreen
// platform, where the printer dialog is modal and nobody answers it, go to `pdf.pdf`.
#pragma once
#include <string>

#include "kit/kit.h"
#include "kit_qt/display.h"

namespace shots {

// Prints to the PDF file named here, with no dialog.
struct PdfPrinting : kit::PrintService {
  kit::PrintService* qt = nullptr;
  std::string pdf;
  bool PrintDialog(kit::PrintSetup& s) override {
    s.printer = pdf;
    return true;
  }
  bool PrintSetupDialog(kit::PrintSetup& s) override { return PrintDialog(s); }
  kit::PrintJob* StartDocument(const kit::PrintSetup& s, const std::string& name) override {
    return qt->StartDocument(s, name);
  }
};
struct PdfDisplay : kit::qt::QtDisplay {
  PdfDisplay() { pdf.qt = &QtDisplay::Printing(); }
  kit::PrintService& Printing() override { return pdf; }
  PdfPrinting pdf;
};

}  // namespace shots
