// The camera list's context menu and the main window's shortcut keys.
#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/textctrl.h>

#include "app/button_states.h"
#include "app/velarion_dlg.h"
#include "resources/resource_ids.h"

void CVelarionDlg::OnListRightClick(wxListEvent& event) {
  // The row under the pointer is the one the menu is about, as in a file
  // manager: a row outside the selection becomes the only one selected.
  if (long row = event.GetIndex();
      row >= 0 && m_camera_list->GetItemState(row, wxLIST_STATE_SELECTED) == 0) {
    SelectRow(row);
  }
  // Skip leaves the click to the list's own handling after the selection is adjusted.
  event.Skip();
}

// Open home page and Firmware Upgrade follow the buttons' rule. The copy entries need a selected
// camera, and Assign IP needs both the rule and a selection. The batch entry needs two checked
// rows, Export needs a row, and Camera login is always enabled.
std::unique_ptr<wxMenu> CVelarionDlg::CreateCameraListMenu() {
  const ButtonStates states = ComputeButtonStates(m_camera_list->GetItemCount(), CheckedRowCount());
  const bool selected = m_selected_id != 0;
  auto menu = std::make_unique<wxMenu>();
  menu->Append(IDM_OPEN_HOME_PAGE, "&Open home page")->Enable(states.Others);
  menu->AppendSeparator();
  menu->Append(IDM_COPY_IP_ADDRESS, "&Copy IP address\tCtrl+C")->Enable(selected);
  menu->Append(IDM_COPY_MAC_ADDRESS, "Copy &MAC address")->Enable(selected);
  menu->AppendSeparator();
  menu->Append(IDM_ASSIGN_IP, "&Assign IP...")->Enable(states.AssignIp && selected);
  menu->Append(IDM_ASSIGN_IP_TO_CHECKED, "Assign IP addresses to c&hecked cameras...")
      ->Enable(CheckedRowCount() >= 2);
  menu->Append(IDM_FIRMWARE_UPGRADE, "&Firmware Upgrade...")->Enable(states.Others);
  menu->AppendSeparator();
  menu->Append(IDM_CAMERA_LOGIN, "Camera &login...\tCtrl+L");
  menu->Append(IDM_EXPORT_LIST, "&Export list...\tCtrl+E")
      ->Enable(m_camera_list->GetItemCount() > 0);
  return menu;
}

void CVelarionDlg::OnListContextMenu(wxContextMenuEvent& event) {
  std::unique_ptr<wxMenu> menu = CreateCameraListMenu();

  // From the keyboard the menu opens at the selected row, else at the list's corner.
  wxPoint position = event.GetPosition();
  // A menu opened from the keyboard carries wxDefaultPosition; one opened by the mouse carries
  // screen coordinates, which are converted to the list's.
  if (position == wxDefaultPosition) {
    wxRect rect;
    long row = FindRowById(m_selected_id);
    // With no selected row, or no rectangle for it, the menu opens at the list's top-left corner.
    position =
        row != -1 && m_camera_list->GetItemRect(row, rect) ? rect.GetBottomLeft() : wxPoint(0, 0);
  } else {
    position = m_camera_list->ScreenToClient(position);
  }
  m_camera_list->PopupMenu(menu.get(), position);
}

void CVelarionDlg::OnMenuCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case IDM_OPEN_HOME_PAGE:
      ClickIfEnabled(IDC_HOME_PAGE);
      break;
    case IDM_COPY_IP_ADDRESS:
    case IDM_COPY_MAC_ADDRESS:
      CopySelectedCamera(event.GetId() == IDM_COPY_MAC_ADDRESS);
      break;
    case IDM_ASSIGN_IP:
      ClickIfEnabled(IDC_ASSIGN_IP);
      break;
    case IDM_FIRMWARE_UPGRADE:
      ClickIfEnabled(IDC_FIRMWARE_UPGRADE);
      break;
    // The count is checked again when the command arrives, so the batch never runs with fewer than
    // two checked cameras.
    case IDM_ASSIGN_IP_TO_CHECKED:
      if (CheckedRowCount() >= 2) {
        AssignIpToCheckedCameras();
      }
      break;
    case IDM_CAMERA_LOGIN:
      ChangeCameraLogin();
      break;
    case IDM_EXPORT_LIST:
      ExportList();
      break;
    default:
      // Ids in the menu range that are not handled here go on to other handlers.
      event.Skip();
  }
}

// Sends the event a click would send, through this window's own handlers, so menu entries and keys
// run the buttons' code. A missing or disabled button does nothing, which keeps the enable rule
// for keys too.
void CVelarionDlg::ClickIfEnabled(int button_id) {
  wxWindow* button = FindWindow(button_id);
  if (button == nullptr || !button->IsEnabled()) {
    return;
  }
  wxCommandEvent click(wxEVT_BUTTON, button_id);
  click.SetEventObject(button);
  ProcessWindowEvent(click);
}

void CVelarionDlg::CopySelectedCamera(bool mac_address) {
  CameraInfo info;
  // Nothing is copied without a selection or when the camera's record cannot be copied.
  if (m_selected_id == 0 || !CopyCamera(m_selected_id, info)) {
    return;
  }
  std::string_view text = mac_address ? FieldText(info.MacAddress) : FieldText(info.IpAddress);
  // The locker opens the clipboard and closes it at scope end; if opening fails, nothing is
  // copied.
  wxClipboardLocker clipboard;
  if (!!clipboard) {
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.data(), text.size())));
  }
}

// Modifiers are compared with ==, so a key with extra modifiers, such as Ctrl+Alt+A, is no
// shortcut.
bool CVelarionDlg::HandleShortcut(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int modifiers = event.GetModifiers();
  // In the information panel's fields and the find field, Ctrl+A and Ctrl+C
  // act on their text.
  const bool in_text = dynamic_cast<wxTextEntry*>(FindFocus()) != nullptr;
  if (key == WXK_F5 && modifiers == wxMOD_NONE) {
    ClickIfEnabled(IDC_SEARCH);
  } else if (key == 'A' && modifiers == wxMOD_CONTROL && !in_text) {
    ClickIfEnabled(IDC_SELECT_ALL);
  } else if (key == 'A' && modifiers == (wxMOD_CONTROL | wxMOD_SHIFT)) {
    ClickIfEnabled(IDC_CLEAR_ALL);
  } else if (key == 'C' && modifiers == wxMOD_CONTROL && !in_text) {
    CopySelectedCamera(false);
  } else if (key == 'E' && modifiers == wxMOD_CONTROL) {
    ExportList();
  } else if (key == 'L' && modifiers == wxMOD_CONTROL) {
    ChangeCameraLogin();
  } else if (key == 'F' && modifiers == wxMOD_CONTROL) {
    // The find field's text is selected so that typing replaces it.
    m_find_field->SetFocus();
    m_find_field->SelectAll();
  } else {
    return false;
  }
  return true;
}
