// A program's Yes/No question on the Qt display, tried as a person would try to leave it: the
// box gets Escape, then its close box, and is looked at each time; then Return. A file dialog
// that the answer opens is cancelled. The display records what each box answered.
#pragma once
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit_qt/display.h"

namespace shots {

struct RecordedBoxes : kit::MessageBoxService {
  kit::MessageBoxService* qt = nullptr;
  std::vector<kit::Answer> answers;
  kit::Answer Show(const kit::MessageBoxRequest& r) override {
    const kit::Answer a = qt->Show(r);
    answers.push_back(a);
    return a;
  }
};
struct RecordingDisplay : kit::qt::QtDisplay {
  RecordingDisplay() { boxes.qt = &QtDisplay::MessageBoxes(); }
  kit::MessageBoxService& MessageBoxes() override { return boxes; }
  RecordedBoxes boxes;
};

// What the first message box showed and did.
struct YesNoProbe {
  QString text;
  bool seen = false;
  bool openAfterEscape = false;
  bool openAfterCloseBox = false;
  bool hasCloseButton = true;
  bool fileDialogCancelled = false;

  // Watches for the box from now on; the timer ends with the probe.
  void Arm() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal); box && !seen) {
        seen = true;
        text = box->text();
        hasCloseButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        QWidget* keys = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(keys, Qt::Key_Escape);
        QApplication::processEvents();
        openAfterEscape = box->isVisible();
        if (!openAfterEscape) return;
        box->close();
        QApplication::processEvents();
        openAfterCloseBox = box->isVisible();
        if (openAfterCloseBox) QTest::keyClick(keys, Qt::Key_Return);
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        fileDialogCancelled = true;
        files->reject();
      }
    });
    timer_.start(20);
  }

 private:
  QTimer timer_;
};

}  // namespace shots
