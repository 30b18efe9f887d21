#include "app/velarion_dlg.h"

#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/srchctrl.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/button_states.h"
#include "app/camera_list_columns.h"
#include "app/main_window_layout.h"
#include "app/main_window_preview.h"
#include "app/version.h"
#include "app/window_settings.h"
#include "controls/my_shade_button_st.h"
#include "controls/picture_ctrl.h"
#include "dialogs/dialog_builder.h"
#include "discovery/camera_cache.h"
#include "discovery/camera_searcher.h"
#include "resources/dialog_templates.h"
#include "resources/icons.h"
#include "resources/resource_ids.h"

wxDEFINE_EVENT(WM_CAMERA_NOTIFY, wxThreadEvent);

CVelarionDlg* g_main_window = nullptr;

namespace {

struct ButtonDecoration {
  int id;
  int icon;              // shown while enabled
  int grey_icon;         // shown while disabled
  const char* tool_tip;  // what it does, with its key
};

// In id order, as the buttons are decorated.
constexpr ButtonDecoration kButtonDecorations[] = {
    {IDC_SELECT_ALL, IDI_SELECT_ALL, IDI_SELECT_ALL_GREY, "Check every camera shown (Ctrl+A)"},
    {IDC_CLEAR_ALL, IDI_CLEAR_ALL, IDI_CLEAR_ALL_GREY, "Uncheck every camera shown (Ctrl+Shift+A)"},
    {IDC_SEARCH, IDI_SEARCH, IDI_SEARCH_GREY, "Search the network for cameras anew (F5)"},
    {IDC_ASSIGN_IP, IDI_ASSIGN_IP, IDI_ASSIGN_IP_GREY,
     "New network settings for the selected camera"},
    {IDC_HOME_PAGE, IDI_HOME_PAGE, IDI_HOME_PAGE_GREY,
     "Open the web page of the checked cameras, or of the selected ones (double click)"},
    {IDC_FIRMWARE_UPGRADE, IDI_FIRMWARE_UPGRADE, IDI_FIRMWARE_UPGRADE_GREY,
     "Upload a firmware file to the checked cameras, or to the selected ones"},
    {IDC_CAMERA_PROFILE_UPLOAD, IDI_PROFILE_UPLOAD, IDI_PROFILE_UPLOAD_GREY, ""},
    {IDC_IMAGE_PROFILE_UPLOAD, IDI_PROFILE_UPLOAD, IDI_PROFILE_UPLOAD_GREY, ""},
};

constexpr int kButtonIconSize = 32;

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CVelarionDlg, wxDialog)
  EVT_CAMERA_NOTIFY(CVelarionDlg::OnCameraNotify)
  EVT_TIMER(TIMER_PROBE, CVelarionDlg::OnTimer)
  EVT_TIMER(TIMER_REPROBE, CVelarionDlg::OnTimer)
  EVT_TIMER(TIMER_REPROBE_END, CVelarionDlg::OnTimer)
  EVT_CHAR_HOOK(CVelarionDlg::OnCharHook)
  EVT_CLOSE(CVelarionDlg::OnClose)
  EVT_SIZE(CVelarionDlg::OnSize)
  EVT_MOVE(CVelarionDlg::OnMove)
  EVT_LIST_COL_CLICK(IDC_CAMERA_LIST, CVelarionDlg::OnColumnClick)
  EVT_LIST_ITEM_RIGHT_CLICK(IDC_CAMERA_LIST, CVelarionDlg::OnListRightClick)
  EVT_MENU_RANGE(IDM_OPEN_HOME_PAGE, IDM_ASSIGN_IP_TO_CHECKED, CVelarionDlg::OnMenuCommand)
  EVT_LIST_ITEM_CHECKED(IDC_CAMERA_LIST, CVelarionDlg::OnListRowChanged)
  EVT_LIST_ITEM_UNCHECKED(IDC_CAMERA_LIST, CVelarionDlg::OnListRowChanged)
  EVT_LIST_ITEM_SELECTED(IDC_CAMERA_LIST, CVelarionDlg::OnListRowChanged)
  EVT_LIST_ITEM_DESELECTED(IDC_CAMERA_LIST, CVelarionDlg::OnListRowChanged)
  EVT_LIST_ITEM_FOCUSED(IDC_CAMERA_LIST, CVelarionDlg::OnListRowChanged)
  EVT_LIST_ITEM_ACTIVATED(IDC_CAMERA_LIST, CVelarionDlg::OnListActivated)
  EVT_BUTTON(IDC_SELECT_ALL, CVelarionDlg::OnSelectAll)
  EVT_BUTTON(IDC_CLEAR_ALL, CVelarionDlg::OnClearAll)
  EVT_BUTTON(IDC_SEARCH, CVelarionDlg::OnSearch)
  EVT_BUTTON(IDC_ASSIGN_IP, CVelarionDlg::OnAssignIp)
  EVT_BUTTON(IDC_HOME_PAGE, CVelarionDlg::OnHomePage)
  EVT_BUTTON(IDC_FIRMWARE_UPGRADE, CVelarionDlg::OnFirmwareUpgrade)
  EVT_BUTTON(IDC_CAMERA_PROFILE_UPLOAD, CVelarionDlg::OnProfileUpload)
  EVT_BUTTON(IDC_IMAGE_PROFILE_UPLOAD, CVelarionDlg::OnProfileUpload)
  EVT_BUTTON(IDC_TEST, CVelarionDlg::OnTest)
wxEND_EVENT_TABLE()
    // clang-format on

    CVelarionDlg::CVelarionDlg(const std::string& program_path, CameraWorkerProc camera_worker)
    : wxDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxMAXIMIZE_BOX |
                   wxMINIMIZE_BOX),
      m_images(16, 16, false, 0),
      m_row_index(
          [this] { return m_camera_list->GetItemCount(); },
          [this](long row) { return static_cast<std::int32_t>(m_camera_list->GetItemData(row)); }),
      m_probe_timer(this, TIMER_PROBE),
      m_reprobe_timer(this, TIMER_REPROBE),
      m_reprobe_end_timer(this, TIMER_REPROBE_END) {
  BuildDialogFromTemplate(*this, FindDialogTemplate(IDD_MAIN));
  m_layout = std::make_unique<MainWindowLayout>(*this, FindDialogTemplate(IDD_MAIN));
  SetMinClientSize(m_layout->SmallestClientSize());
  m_camera_list = static_cast<wxListCtrl*>(FindWindow(IDC_CAMERA_LIST));
  m_find_field = static_cast<wxSearchCtrl*>(FindWindow(IDC_FIND_CAMERA));
  m_find_field->Bind(wxEVT_TEXT, &CVelarionDlg::OnFindText, this);
  m_find_field->Bind(wxEVT_SEARCH_CANCEL, [this](wxCommandEvent&) { m_find_field->Clear(); });
  m_preview = static_cast<CPictureCtrl*>(FindWindow(IDC_PREVIEW));
  m_preview_sink = std::make_unique<MainWindowPreview>(*this, *m_preview);
  m_snapshot.Preview = m_preview_sink.get();

  SetIcons(ApplicationIcons());
  g_main_window = this;
  DecorateButtons();
  PrepareCameraList();
  UpdateButtonStates();
  m_searcher = CreateSearcher({this, camera_worker, StandardDiscoveryHandlers()});
  m_cache_path = ProgramCameraCachePath(program_path);
  ApplyCaption();
  LoadCacheOrQueueSearch();
  RestoreWindowSettings();
  // The default focus: the first control that takes it (the buttons take it only from Tab).
  m_camera_list->SetFocus();
}

void CVelarionDlg::RestoreWindowSettings() {
  const WindowSettings settings = ReadWindowSettings(WindowSettingsPath());
  if (settings.ColumnWidths.size() == static_cast<std::size_t>(m_camera_list->GetColumnCount())) {
    for (int column = 0; column < m_camera_list->GetColumnCount(); ++column) {
      m_camera_list->SetColumnWidth(column, settings.ColumnWidths[column]);
    }
  }
  if (settings.SortColumn >= 0 && settings.SortColumn < m_camera_list->GetColumnCount() &&
      kCameraListColumns[settings.SortColumn].Order != CellOrder::None) {
    m_sort_column = settings.SortColumn;
    m_sort_ascending = settings.SortAscending;
    m_camera_list->ShowSortIndicator(m_sort_column, m_sort_ascending);
  }
  // A window left on a screen that is gone opens in the middle of this one; one
  // left partly off its screen is moved onto it.
  const int screen = settings.NormalRect
                         ? wxDisplay::GetFromPoint(settings.NormalRect->GetTopLeft() +
                                                   settings.NormalRect->GetSize() / 2)
                         : wxNOT_FOUND;
  if (screen != wxNOT_FOUND) {
    SetSize(PlaceInside(*settings.NormalRect, wxDisplay(screen).GetClientArea()));
  } else {
    SetSize(settings.NormalRect ? settings.NormalRect->GetSize() : FirstStartSize());
    CentreOnScreen();
  }
  m_normal_rect = GetRect();
  if (settings.Maximized) {
    Maximize();
  }
}

wxSize CVelarionDlg::FirstStartSize() {
  // Wide enough that every column of the list shows, as far as the screen
  // allows: the list takes two thirds of the width beyond the template's, and
  // its borders and scroll bar take their share, so the layout is measured.
  int columns = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  for (int column = 0; column < m_camera_list->GetColumnCount(); ++column) {
    columns += m_camera_list->GetColumnWidth(column);
  }
  const int screen = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(screen != wxNOT_FOUND ? screen : 0).GetClientArea();
  wxSize client = GetClientSize();
  for (int tries = 0; tries < 3; ++tries) {
    const int missing = columns - m_camera_list->GetClientSize().x;
    if (missing <= 0) {
      break;
    }
    client.x += (missing * 3 + 1) / 2;
    SetClientSize(client);
    m_layout->Apply();
  }
  return wxSize(std::min(GetSize().x, area.width), GetSize().y);
}

void CVelarionDlg::SaveWindowSettings() {
  WindowSettings settings;
  settings.NormalRect = m_normal_rect;
  settings.Maximized = IsMaximized();
  for (int column = 0; column < m_camera_list->GetColumnCount(); ++column) {
    settings.ColumnWidths.push_back(m_camera_list->GetColumnWidth(column));
  }
  settings.SortColumn = m_sort_column;
  settings.SortAscending = m_sort_ascending;
  WriteWindowSettings(WindowSettingsPath(), settings);
}

void CVelarionDlg::OnSize(wxSizeEvent& event) {
  if (m_layout != nullptr) {
    // The smallest size was given before the window manager framed the window,
    // from a guess of its frame: once the frame is known, it is given again.
    if (GetMinClientSize() != m_layout->SmallestClientSize()) {
      SetMinClientSize(m_layout->SmallestClientSize());
    }
    m_layout->Apply();
  }
  NoteNormalRect();
  event.Skip();
}

void CVelarionDlg::OnMove(wxMoveEvent& event) {
  NoteNormalRect();
  event.Skip();
}

void CVelarionDlg::NoteNormalRect() {
  if (!IsMaximized() && !IsIconized() && IsShown()) {
    m_normal_rect = GetRect();
  }
}

CVelarionDlg::~CVelarionDlg() {
  CloseDown();
  // The list reports a focus change while it is destroyed, when the other
  // controls may be gone: this window handles no more events.
  SetEvtHandlerEnabled(false);
  DestroyChildren();
  if (g_main_window == this) {
    g_main_window = nullptr;
  }
}

void CVelarionDlg::DecorateButtons() {
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    const ButtonDecoration& decoration = kButtonDecorations[i];
    auto* button = static_cast<CMyShadeButtonST*>(FindWindow(decoration.id));
    m_buttons[i] = button;
    button->BuildShadeImages();
    button->SetIcons(LoadIcon(decoration.icon, kButtonIconSize),
                     LoadIcon(decoration.grey_icon, kButtonIconSize));
    button->IconAlignment = 1;
    if (*decoration.tool_tip != '\0') {
      button->SetToolTip(decoration.tool_tip);
    }
    button->Refresh();
    if (decoration.id == IDC_CAMERA_PROFILE_UPLOAD || decoration.id == IDC_IMAGE_PROFILE_UPLOAD) {
      button->Hide();
    }
  }
}

void CVelarionDlg::ApplyCaption() {
  wxString caption = wxString::FromUTF8(FindDialogTemplate(IDD_MAIN).Caption);
  SetTitle(wxString::Format("%s v%i.%i.%i", caption, kVersionMajor, kVersionMinor, kVersionBuild));
}

void CVelarionDlg::LoadCacheOrQueueSearch() {
  if (LoadCameraCache(m_searcher, m_cache_path)) {
    SetSearchRunning(false);
    return;
  }
  // The first search starts by itself once the window runs its event loop.
  m_auto_search = 1;
  wxCommandEvent click(wxEVT_BUTTON, IDC_SEARCH);
  click.SetEventObject(FindWindow(IDC_SEARCH));
  GetEventHandler()->AddPendingEvent(click);
}

void CVelarionDlg::CloseDown() {
  if (m_searcher == nullptr) {
    return;
  }
  m_probe_timer.Stop();
  m_reprobe_timer.Stop();
  m_reprobe_end_timer.Stop();
  SaveWindowSettings();
  StopSnapshot(m_snapshot);
  StopSetNetwork(m_set_network);
  SaveCameraCache(m_searcher, m_cache_path);
  DestroySearcher(m_searcher);
}

void CVelarionDlg::PostCameraNotify(CameraNotifyCode code, std::int32_t id) {
  auto* event = new wxThreadEvent(WM_CAMERA_NOTIFY);
  event->SetInt(code);
  event->SetExtraLong(id);
  wxQueueEvent(this, event);
}

void CVelarionDlg::UpdateButtonStates() {
  ButtonStates states = ComputeButtonStates(m_camera_list->GetItemCount(), CheckedRowCount());
  FindWindow(IDC_SELECT_ALL)->Enable(states.SelectAll);
  FindWindow(IDC_CLEAR_ALL)->Enable(states.ClearAll);
  FindWindow(IDC_ASSIGN_IP)->Enable(states.AssignIp);
  for (int id :
       {IDC_HOME_PAGE, IDC_FIRMWARE_UPGRADE, IDC_CAMERA_PROFILE_UPLOAD, IDC_IMAGE_PROFILE_UPLOAD}) {
    FindWindow(id)->Enable(states.Others);
  }
}

std::int32_t CVelarionDlg::CheckedRowCount() const {
  std::int32_t checked = 0;
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    checked += m_camera_list->IsItemChecked(row) ? 1 : 0;
  }
  return checked;
}

void CVelarionDlg::OnTimer(wxTimerEvent& event) {
  switch (event.GetId()) {
    case TIMER_PROBE:
    case TIMER_REPROBE: {
      wxTimer& timer = event.GetId() == TIMER_PROBE ? m_probe_timer : m_reprobe_timer;
      timer.Stop();
      SendProbes(m_searcher);
      timer.StartOnce(PROBE_INTERVAL_MS);
      break;
    }
    case TIMER_REPROBE_END:
      m_reprobe_timer.Stop();
      m_reprobe_end_timer.Stop();
      break;
    default:
      event.Skip();
  }
}

void CVelarionDlg::OnCharHook(wxKeyEvent& event) {
  // Enter never closes the window and reaches no control but a button that has
  // the focus; Escape empties the find field when it is in it, and otherwise
  // closes the window.
  if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
    if (dynamic_cast<CMyBaseButtonST*>(FindFocus()) != nullptr && !m_waiting_for_worker) {
      event.Skip();
    }
    return;
  }
  if (event.GetKeyCode() == WXK_ESCAPE) {
    if (FindFieldHasFocus() && !m_find_field->IsEmpty()) {
      m_find_field->Clear();
    } else {
      Close();  // as the close box: the window ends with Cancel
    }
    return;
  }
  if (m_waiting_for_worker) {
    return;  // no other command while one waits for its worker
  }
  if (HandleShortcut(event)) {
    return;
  }
  event.Skip();
}

void CVelarionDlg::OnClose(wxCloseEvent& event) {
  // Closing while Assign IP waits for its worker ends that worker, and a batch
  // stops before its next camera; the window closes once the command has returned.
  m_close_requested = true;
  if (m_set_network.Started.IsSet()) {
    m_set_network.Stop.Set();
  }
  event.Skip();
}

void CVelarionDlg::OnListKeyDown(wxKeyEvent& event) {
  // Space checks the selected rows (or the focused one), or unchecks them when
  // the focused one is checked, as a click on each box would.
  long focused = m_camera_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  std::vector<long> rows = SelectedRows();
  if (rows.empty() && focused != -1) {
    rows.push_back(focused);
  }
  if (event.GetKeyCode() != WXK_SPACE || rows.empty()) {
    event.Skip();
    return;
  }
  if (std::find(rows.begin(), rows.end(), focused) == rows.end()) {
    focused = rows.front();
  }
  const bool check = !m_camera_list->IsItemChecked(focused);
  for (long row : rows) {
    m_camera_list->CheckItem(row, check);
  }
}

std::vector<long> CVelarionDlg::SelectedRows() const {
  std::vector<long> rows;
  for (long row = m_camera_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = m_camera_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    rows.push_back(row);
  }
  return rows;
}

void CVelarionDlg::OnListRowChanged(wxListEvent& event) {
  // Every row of this list carries a check box: each change reapplies the rule.
  UpdateButtonStates();
  long row = event.GetIndex();
  if (row < 0 || row >= m_camera_list->GetItemCount()) {
    return;
  }
  const long wanted = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  if (m_camera_list->GetItemState(row, wanted) != wanted) {
    return;
  }
  auto id = static_cast<std::int32_t>(m_camera_list->GetItemData(row));
  if (id == 0 || id == m_selected_id) {
    return;
  }
  ShowSelectedCamera(id);
}
