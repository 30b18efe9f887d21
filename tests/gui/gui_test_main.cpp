// Runs GoogleTest inside a wx application, on a display (Xvfb in the test runs).
#include <wx/app.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    // A failed wx assertion fails the test instead of opening a modal dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function,
                          const wxString& condition, const wxString& message) {
      ADD_FAILURE_AT(file.utf8_str().data(), line)
          << "wx assertion " << condition << " in " << function << ": " << message;
    });
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
      return RUN_ALL_TESTS();  // listing needs no display
    }
  }
  // What the windows remember between runs stays with this run.
  TempDir config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    return 1;
  }
  int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
