// Tarvel98: the exchange configuration program.
#include "configurator/app.h"
#include "kit/kit.h"

int main(int argc, char** argv) { return kit::WinMain(nullptr, nullptr, argc, argv, AppMain); }
