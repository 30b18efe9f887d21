#include "app/camera_list_columns.h"

#include <optional>

#include "app/device_text.h"
#include "platform/ipv4.h"

// GTK's check box is wider than the 16-pixel one the Camera column's 40 pixels
// were sized for: the first column also fits the row image beside it.
const std::array<CameraListColumnLook, kCameraListColumnCount> kCameraListColumns = {{
    {"", 52, CellOrder::None},
    {"Camera", 100, CellOrder::Text},
    {"Status", 85, CellOrder::Text},
    {"IP address", 100, CellOrder::Address},
    {"MAC address", 115, CellOrder::Text},
    {"Model", 90, CellOrder::Text},
    {"Firmware version", 110, CellOrder::Text},
    {"Web port", 60, CellOrder::Number},
}};

wxString CameraCellText(CameraListColumn column, const CameraInfo& info) {
  switch (column) {
    case kCameraColumn: {
      // A camera whose name is not read yet (or never: a refused password)
      // shows its address rather than an empty cell.
      std::string_view name = FieldText(info.Name);
      return DeviceText(name.empty() ? FieldText(info.IpAddress) : name);
    }
    case kIpAddressColumn:
      return DeviceText(FieldText(info.IpAddress));
    case kMacAddressColumn:
      return DeviceText(FieldText(info.MacAddress));
    case kModelColumn:
      return DeviceText(FieldText(info.Model));
    case kFirmwareColumn:
      return DeviceText(FieldText(info.FirmwareVersion));
    case kWebPortColumn:
      return wxString(std::to_string(info.WebPort));
    default:
      return {};
  }
}

namespace {

template <typename T>
int Compare(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A cell's key for comparing; nothing for an empty or unreadable cell.
std::optional<std::uint32_t> AddressKey(const wxString& text) {
  std::optional<platform::Ipv4Address> address = platform::ParseIpv4(text.utf8_string());
  if (!address) {
    return std::nullopt;
  }
  return platform::HostOrderOf(*address);
}

std::optional<unsigned long> NumberKey(const wxString& text) {
  unsigned long number = 0;
  return text.ToULong(&number) ? std::optional(number) : std::nullopt;
}

template <typename T>
int CompareKeys(const std::optional<T>& a, const std::optional<T>& b, int direction) {
  if (a && b) {
    return direction * Compare(*a, *b);
  }
  return Compare(!a.has_value(), !b.has_value());
}

}  // namespace

int CompareCells(CellOrder order, const wxString& a, const wxString& b, bool ascending) {
  const int direction = ascending ? 1 : -1;
  switch (order) {
    case CellOrder::None:
      return 0;
    case CellOrder::Text:
      return CompareKeys(a.empty() ? std::nullopt : std::optional(a.Lower()),
                         b.empty() ? std::nullopt : std::optional(b.Lower()), direction);
    case CellOrder::Address:
      return CompareKeys(AddressKey(a), AddressKey(b), direction);
    case CellOrder::Number:
      return CompareKeys(NumberKey(a), NumberKey(b), direction);
  }
  return 0;
}
