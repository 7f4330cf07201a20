// Linked into every test program that uses the kit: a queued message-box answer that the box
// does not offer fails the running test, naming the box and the answer, as it stops a script.
// Without this a refused Yes would quietly turn into the box's No and the test would check
// another path than the one it claims.
#include <gtest/gtest.h>

#include "kit/services.h"

namespace {

void FailTheRunningTest(const std::string& why) { ADD_FAILURE() << why; }

[[maybe_unused]] const bool g_installed = [] {
  kit::ScriptedMessageBoxes::refusalHandler = FailTheRunningTest;
  return true;
}();

}  // namespace
