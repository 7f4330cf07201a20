// The main of the shot lists that are also tests: gtest's options, --shots DIR for the pictures,
// the offscreen display unless another is asked for, and the Qt application in the Fusion style.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace shots {

// shotDir: the folder given with --shots, made absolute; left as it is without one.
inline int RunShotTests(int argc, char** argv, std::string& shotDir) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--shots") shotDir = std::filesystem::absolute(argv[i + 1]).string();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  return RUN_ALL_TESTS();
}

}  // namespace shots
