// Leaks inside the system libraries under Qt (fontconfig keeps its caches to the end); never
// our code's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
