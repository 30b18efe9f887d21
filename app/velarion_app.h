#pragma once

#include <wx/app.h>

#include <string>

// The program: one copy per user and display; it runs the main window modally
// and ends when the window closes.
class CVelarionApp : public wxApp {
 public:
  // Runs the whole program and returns false: no event loop of the framework's own.
  bool OnInit() override;
};

// The lock name for one user's desktop: "Velarion", and the display when there is one.
std::string InstanceLockName(const char* display);
