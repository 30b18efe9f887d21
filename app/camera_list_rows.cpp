// The camera list's rows: their cells, their order on screen and the count in
// the list's caption.
#include <wx/listctrl.h>
#include <wx/statbox.h>

#include <algorithm>
#include <unordered_map>

#include "app/camera_list_columns.h"
#include "app/row_trace.h"
#include "app/velarion_dlg.h"
#include "resources/icons.h"

namespace {

constexpr const char* kCameraListCaption = "Camera List";
constexpr int kListIconSize = 16;

}  // namespace

void CVelarionDlg::PrepareCameraList() {
  m_images.Add(LoadIcon(IDI_CAMERA_OFFLINE, kListIconSize));
  m_images.Add(LoadIcon(IDI_CAMERA_ONLINE, kListIconSize));
  m_camera_list->EnableCheckBoxes(true);
  m_camera_list->SetImageList(&m_images, wxIMAGE_LIST_SMALL);
  // The widths are the 8-point font's at 96 pixels per inch, where the window's
  // 403 dialog units are 705 pixels: a larger font or a scaled desktop widens
  // them alike, so that names are not cut short.
  const double scale = ConvertDialogToPixels(wxSize(403, 0)).x / 705.0;
  for (int column = 0; column < kCameraListColumnCount; ++column) {
    const CameraListColumnLook& look = kCameraListColumns[column];
    m_camera_list->InsertColumn(
        column, look.Heading, column < kIpAddressColumn ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT,
        static_cast<int>(look.Width * std::max(scale, 1.0) + 0.5));
  }
  m_camera_list->Bind(wxEVT_KEY_DOWN, &CVelarionDlg::OnListKeyDown, this);
  // A double click on empty space reports no row; the rows' window passes
  // mouse events outside every row on to the list.
  m_camera_list->Bind(wxEVT_LEFT_DCLICK, &CVelarionDlg::OnListDoubleClick, this);
  m_camera_list->Bind(wxEVT_CONTEXT_MENU, &CVelarionDlg::OnListContextMenu, this);
  for (wxWindow* child : GetChildren()) {
    auto* box = dynamic_cast<wxStaticBox*>(child);
    if (box != nullptr && box->GetLabel() == kCameraListCaption) {
      m_camera_list_box = box;
    }
  }
  ShowCameraCount();
}

long CVelarionDlg::InsertRow(std::int32_t id, const CameraInfo& info, std::int32_t online,
                             const wxString& status) {
  const wxString sort_cell =
      m_sort_column == kStatusColumn ? status
      : m_sort_column >= 0 ? CameraCellText(static_cast<CameraListColumn>(m_sort_column), info)
                           : wxString();
  long row = m_camera_list->InsertItem(RowPositionFor(id, sort_cell), "", online ? 1 : 0);
  m_camera_list->SetItemData(row, id);
  if (row == m_camera_list->GetItemCount() - 1) {
    m_row_index.Appended(id, row);
  } else {
    m_row_index.Moved();
  }
  for (CameraListColumn column : {kCameraColumn, kIpAddressColumn, kMacAddressColumn, kModelColumn,
                                  kFirmwareColumn, kWebPortColumn}) {
    // Each cell given costs the list a text measurement; a new row's are empty.
    if (wxString text = CameraCellText(column, info); !text.empty()) {
      m_camera_list->SetItem(row, column, text);
    }
  }
  if (!status.empty()) {
    m_camera_list->SetItem(row, kStatusColumn, status);
  }
  QueueCameraCount();
  TraceRowAdded(id, info);
  return row;
}

void CVelarionDlg::SetCell(long row, int column, const wxString& text) {
  if (m_camera_list->GetItemText(row, column) == text) {
    return;
  }
  m_camera_list->SetItem(row, column, text);
  if (column == m_sort_column) {
    QueueSort();
  }
}

long CVelarionDlg::RowPositionFor(std::int32_t id, const wxString& sort_cell) {
  // Rows that sort together are in the order their cameras came, which is the
  // order of their Ids; a new camera's is the latest.
  auto goes_after = [&](long row) {
    const auto row_id = static_cast<std::int32_t>(m_camera_list->GetItemData(row));
    if (m_sort_column >= 0) {
      const int order =
          CompareCells(kCameraListColumns[m_sort_column].Order,
                       m_camera_list->GetItemText(row, m_sort_column), sort_cell, m_sort_ascending);
      if (order != 0) {
        return order < 0;
      }
    }
    return row_id < id;
  };
  long first = 0;
  long last = m_camera_list->GetItemCount();
  while (first < last) {
    long middle = first + (last - first) / 2;
    if (goes_after(middle)) {
      first = middle + 1;
    } else {
      last = middle;
    }
  }
  return first;
}

void CVelarionDlg::OnColumnClick(wxListEvent& event) {
  const int column = event.GetColumn();
  if (column < 0 || kCameraListColumns[column].Order == CellOrder::None) {
    return;
  }
  m_sort_ascending = column == m_sort_column ? !m_sort_ascending : true;
  m_sort_column = column;
  m_camera_list->ShowSortIndicator(column, m_sort_ascending);
  SortRows();
}

void CVelarionDlg::QueueSort() {
  // Many cells change at once while a search fills the list: one sort after them.
  CallOnceAfter(m_sort_queued, [this] { SortRows(); });
}

namespace {

struct SortRequest {
  CellOrder Order;
  bool Ascending;
  std::unordered_map<std::int32_t, wxString> Cells;  // by camera id
};

int wxCALLBACK CompareRowsById(wxIntPtr first, wxIntPtr second, wxIntPtr request_pointer) {
  const auto& request = *reinterpret_cast<const SortRequest*>(request_pointer);
  const auto a = static_cast<std::int32_t>(first);
  const auto b = static_cast<std::int32_t>(second);
  int result =
      CompareCells(request.Order, request.Cells.at(a), request.Cells.at(b), request.Ascending);
  // Rows that sort together keep the order in which their cameras came.
  return result != 0 ? result : (a < b ? -1 : (a > b ? 1 : 0));
}

}  // namespace

void CVelarionDlg::SortRows() {
  if (m_sort_column < 0 || m_camera_list->GetItemCount() < 2) {
    return;
  }
  SortRequest request{kCameraListColumns[m_sort_column].Order, m_sort_ascending, {}};
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    request.Cells[static_cast<std::int32_t>(m_camera_list->GetItemData(row))] =
        m_camera_list->GetItemText(row, m_sort_column);
  }
  m_camera_list->SortItems(CompareRowsById, reinterpret_cast<wxIntPtr>(&request));
  m_row_index.Moved();
  // Sorting forgets which row is selected: the selected camera's row is selected again.
  if (long row = FindRowById(m_selected_id); row != -1) {
    SelectRow(row);
  }
}

void CVelarionDlg::QueueCameraCount() {
  // A new caption lays the frame's text out again: once after many rows, and
  // the rows' trace lines with it.
  CallOnceAfter(m_camera_count_queued, [this] {
    ShowCameraCount();
    WriteRowTrace();
  });
}

void CVelarionDlg::ShowCameraCount() {
  if (m_camera_list_box == nullptr) {
    return;
  }
  const int shown = m_camera_list->GetItemCount();
  m_camera_list_box->SetLabel(m_find.IsOn()
                                  ? wxString::Format("%s (%d of %zu)", kCameraListCaption, shown,
                                                     shown + m_hidden_rows.size())
                                  : wxString::Format("%s (%d)", kCameraListCaption, shown));
}
