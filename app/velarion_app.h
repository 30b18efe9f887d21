#pragma once

#include <wx/app.h>

#include <string>

#include "platform/instance_lock.h"

// The program: one copy per user and display; it runs the main window modally
// and ends when the window closes.
class CVelarionApp : public wxApp {
 public:
  // Keeps the toolkit's own diagnostics off the user's terminal.
  CVelarionApp();
  // Takes the single-instance lock; a second copy says so and ends here.
  bool OnInit() override;
  // Runs the main window modally and releases the lock when it has closed.
  int OnRun() override;

 private:
  platform::InstanceLock m_instance_lock;
};

// The lock name for one user's desktop: "Velarion", and the display when there is one.
std::string InstanceLockName(const char* display);
