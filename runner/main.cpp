// The application runner. It will start the stand-in for the maker's
// services, open a sandbox and launch the application headless; until the
// application shell exists it only says what it is.
#include <cstdio>

int main() {
  std::puts("talvenor: headless exam-preparation application runner.");
  std::puts("The application shell is not built yet; nothing to launch.");
  return 0;
}
