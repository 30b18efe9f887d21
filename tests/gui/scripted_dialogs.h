#pragma once

// Scripted answers to the program's modal dialogs in window tests.
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <utility>

#include "controls/ip_address_ctrl.h"
#include "dialogs/batch_ip_address_dlg.h"
#include "dialogs/ip_address_configuration_dlg.h"
#include "platform/ipv4.h"
#include "resources/resource_ids.h"

// Runs action on the first shown modal dialog of type Dialog, from the event
// loop, once it is up.
template <typename Dialog>
class OnModal {
 public:
  explicit OnModal(std::function<void(Dialog&)> action) : m_action(std::move(action)) {
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    m_timer.Start(20);
  }
  bool Ran() const { return m_ran; }

 private:
  void Look() {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<Dialog*>(window);
      if (dialog != nullptr && dialog->IsModal() && dialog->IsShown() && !m_ran) {
        m_ran = true;
        m_timer.Stop();
        m_action(*dialog);
        return;
      }
    }
  }

  std::function<void(Dialog&)> m_action;
  wxTimer m_timer;
  bool m_ran = false;
};

struct StaticSettings {
  const char* Ip;
  const char* Mask;
  const char* Gateway;
  const char* Dns1;
  const char* Dns2;
};

inline void Click(wxWindow& window, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(window.FindWindow(id));
  window.ProcessWindowEvent(click);
}

// Types the five addresses into the fields IDC_IP_VALUE to IDC_DNS2_VALUE.
template <typename Dialog>
void TypeAddresses(Dialog& dialog, const StaticSettings& settings) {
  int id = IDC_IP_VALUE;
  for (const char* value :
       {settings.Ip, settings.Mask, settings.Gateway, settings.Dns1, settings.Dns2}) {
    dialog.Field(id++)->SetAddress(platform::HostOrderOf(platform::ParseIpv4(value).value()));
  }
}

inline void ChooseStatic(CIPAddressConfigurationDlg& dialog, const StaticSettings& settings) {
  wxCommandEvent radio(wxEVT_RADIOBUTTON, IDC_STATIC_IP_ADDRESS);
  static_cast<wxRadioButton*>(dialog.FindWindow(IDC_STATIC_IP_ADDRESS))->SetValue(true);
  dialog.ProcessWindowEvent(radio);
  TypeAddresses(dialog, settings);
  Click(dialog, wxID_OK);
}

// The batch dialog's settings: settings.Ip is the first address.
inline void ChooseBatch(CBatchIPAddressDlg& dialog, const StaticSettings& settings) {
  TypeAddresses(dialog, settings);
  Click(dialog, wxID_OK);
}

inline void ChooseDhcp(CIPAddressConfigurationDlg& dialog) {
  wxCommandEvent radio(wxEVT_RADIOBUTTON, IDC_ENABLE_DHCP);
  static_cast<wxRadioButton*>(dialog.FindWindow(IDC_ENABLE_DHCP))->SetValue(true);
  dialog.ProcessWindowEvent(radio);
  Click(dialog, wxID_OK);
}

// Presses OK in the first shown modal dialog of type Dialog once condition
// holds, looking from the event loop (the search dialog's "Done").
template <typename Dialog>
class DoneWhen {
 public:
  explicit DoneWhen(std::function<bool()> condition) : m_condition(std::move(condition)) {
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    m_timer.Start(20);
  }
  bool Done() const { return m_done; }

 private:
  void Look() {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<Dialog*>(window);
      if (dialog != nullptr && dialog->IsModal() && dialog->IsShown() && !m_done && m_condition()) {
        m_done = true;
        m_timer.Stop();
        Click(*dialog, wxID_OK);
        return;
      }
    }
  }

  std::function<bool()> m_condition;
  wxTimer m_timer;
  bool m_done = false;
};
