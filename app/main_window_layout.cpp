#include "app/main_window_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "resources/resource_ids.h"

namespace {

// The preview's share of the extra width; the camera list takes the rest, as
// its columns need the room most.
constexpr double kPreviewWidthShare = 1.0 / 3;

}  // namespace

MainWindowLayout::MainWindowLayout(wxDialog& window, const DialogTemplate& main_template)
    // From the template, not the window: before a window manager has framed the
    // window, its client size is a guess that leaves out the lowest fields.
    : m_window(window),
      m_smallest(window.ConvertDialogToPixels(wxSize(main_template.Width, main_template.Height))) {
  // Everything below the top of the Information group, left of the list, moves down with it.
  int information_top = main_template.Height;
  for (const ControlTemplate& control : main_template.Controls) {
    if (std::string_view(control.Text) == "Information") {
      information_top = control.Y;
    }
  }
  const double list_share = 1 - kPreviewWidthShare;
  const wxWindowList& children = window.GetChildren();
  auto child = children.begin();
  // The builder created the controls in template order.
  for (const ControlTemplate& control : main_template.Controls) {
    if (child == children.end()) {
      break;
    }
    const std::string_view text = control.Text;
    Share share;
    if (control.Id == IDC_CAMERA_LIST || text == "Camera List") {
      share = {kPreviewWidthShare, 0, list_share, 1};
    } else if (control.Id == IDC_FIND_CAMERA) {
      share = {kPreviewWidthShare, 0, list_share, 0};  // as wide as the list, above it
    } else if (control.Id == IDC_SELECT_ALL || control.Id == IDC_CLEAR_ALL ||
               control.Id == IDC_TEST) {
      share = {kPreviewWidthShare, 0, 0, 0};
    } else if (control.Id == IDC_SEARCH) {
      share = {1, 0, 0, 0};  // at the list's right edge
    } else if (control.Id == IDC_PREVIEW || text == "Preview") {
      share = {0, 0, kPreviewWidthShare, 1};
    } else if (control.Y >= information_top) {
      share = {0, 1, 0, 0};
    }
    m_placements.push_back({*child, (*child)->GetRect(), share});
    ++child;
  }
}

void MainWindowLayout::Apply() {
  const wxSize client = m_window.GetClientSize();
  const int extra_width = std::max(0, client.x - m_smallest.x);
  const int extra_height = std::max(0, client.y - m_smallest.y);
  auto part = [](int extra, double share) { return static_cast<int>(std::lround(extra * share)); };
  for (const Placement& placement : m_placements) {
    const Share& share = placement.Follows;
    wxRect rect = placement.TemplateRect;
    rect.x += part(extra_width, share.MoveX);
    rect.y += part(extra_height, share.MoveY);
    rect.width += part(extra_width, share.GrowX);
    rect.height += part(extra_height, share.GrowY);
    if (rect != placement.Control->GetRect()) {
      placement.Control->SetSize(rect);
    }
  }
}
