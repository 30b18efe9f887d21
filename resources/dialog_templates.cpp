/*
 * Keeps every dialog's layout in constant tables and finds one by dialog id. Each control array
 * belongs to one entry of kTemplates, which adds the id, caption and size. FindDialogTemplate
 * walks kTemplates and returns a reference into this static data. Row order in a control array is
 * the tab order, so moving a row changes keyboard navigation even when the coordinates stay the
 * same.
 */
#include "resources/dialog_templates.h"

#include <stdexcept>

#include "resources/resource_ids.h"

namespace {

using K = ControlKind;

// The five top buttons abut, each 77 wide at x 9, 86, 163, 240 and 317, ending at 394 inside the
// Control Bar group's edge at 7 + 389 = 396. Their rows are not consecutive, so tabbing visits
// Search and the list buttons between them.
constexpr ControlTemplate kMainControls[] = {
    {IDC_ASSIGN_IP, K::ShadeButton, "Assign IP", 9, 20, 77, 29},
    {IDC_HOME_PAGE, K::ShadeButton, "Home Page", 86, 20, 77, 29},
    {IDC_SEARCH, K::ShadeButton, "Search", 355, 72, 34, 29},
    {IDC_FIRMWARE_UPGRADE, K::ShadeButton, "Firmware Upgrade", 163, 20, 77, 29},
    {IDC_SELECT_ALL, K::ShadeButton, "Select All", 233, 72, 34, 29},
    {IDC_CLEAR_ALL, K::ShadeButton, "Clear All", 267, 72, 34, 29},
    {IDC_FIND_CAMERA, K::FindField, "Find camera", 233, 104, 155, 14},
    {IDC_CAMERA_LIST, K::ListView, "", 233, 121, 155, 206},
    {kStaticId, K::GroupBox, "Control Bar", 7, 8, 389, 48},
    {kStaticId, K::GroupBox, "Preview", 7, 61, 210, 144},
    {kStaticId, K::GroupBox, "Information", 7, 210, 210, 123},
    {kStaticId, K::GroupBox, "Camera List", 225, 61, 171, 271},
    {kStaticId, K::Label, "Model Name :", 13, 224, 45, 12},
    {kStaticId, K::Label, "IP :", 13, 242, 45, 12},
    {kStaticId, K::Label, "MAC :", 13, 260, 45, 12},
    {kStaticId, K::Label, "UUID :", 13, 278, 45, 12},
    {kStaticId, K::Label, "SN :", 13, 296, 45, 12},
    {kStaticId, K::Label, "Version :", 13, 314, 45, 12},
    {IDC_MODEL_NAME, K::ReadOnlyEdit, "", 60, 224, 151, 12},
    {IDC_IP, K::ReadOnlyEdit, "", 60, 242, 151, 12},
    {IDC_MAC, K::ReadOnlyEdit, "", 60, 260, 151, 12},
    {IDC_UUID, K::ReadOnlyEdit, "", 60, 278, 151, 12},
    {IDC_SN, K::ReadOnlyEdit, "", 60, 296, 151, 12},
    {IDC_VERSION, K::ReadOnlyEdit, "", 60, 314, 151, 12},
    {IDC_CAMERA_PROFILE_UPLOAD, K::ShadeButton, "Camera Profile Upload", 240, 20, 77, 29},
    {IDC_IMAGE_PROFILE_UPLOAD, K::ShadeButton, "Image Profile Upload", 317, 20, 77, 29},
    {IDC_PREVIEW, K::PictureControl, "", 10, 69, 204, 133},
    {IDC_TEST, K::PushButton, "TEST", 316, 76, 29, 20, true},
};

// Each address field sits two units above its label (56 against 58), so the taller field lines up
// with the 8-unit text, and the rows step by 17. Enable DHCP, the first radio button, opens the
// group that Static IP Address joins.
constexpr ControlTemplate kIpAddressConfigurationControls[] = {
    {IDC_OK, K::DefaultPushButton, "Assign", 54, 157, 50, 14},
    {IDC_CANCEL, K::PushButton, "Cancel", 108, 157, 50, 14},
    {IDC_CAMERA_IDENTITY, K::Label, "", 7, 7, 200, 8},
    {IDC_ENABLE_DHCP, K::RadioButton, "Enable DHCP", 7, 25, 57, 10},
    {IDC_STATIC_IP_ADDRESS, K::RadioButton, "Static IP Address", 7, 41, 71, 10},
    {kStaticId, K::Label, "IP Address :", 17, 58, 77, 8},
    {kStaticId, K::Label, "Subnet Mask :", 17, 75, 77, 8},
    {kStaticId, K::Label, "Default Gateway :", 17, 92, 77, 8},
    {kStaticId, K::Label, "Primary DNS Server :", 17, 109, 77, 8},
    {kStaticId, K::Label, "Secondary DNS Server :", 17, 126, 77, 8},
    {IDC_IP_VALUE, K::IpAddressField, "", 97, 56, 100, 15},
    {IDC_NETMASK_VALUE, K::IpAddressField, "", 97, 73, 100, 15},
    {IDC_GATEWAY_VALUE, K::IpAddressField, "", 97, 90, 100, 15},
    {IDC_DNS1_VALUE, K::IpAddressField, "", 97, 107, 100, 15},
    {IDC_DNS2_VALUE, K::IpAddressField, "", 97, 124, 100, 15},
};

// The address rows of the single-camera dialog are moved up 14 units (44 against 58). The dialog
// is 14 units shorter and its buttons 14 units higher to match: 178 - 14 = 164 and 157 - 14 = 143.
constexpr ControlTemplate kBatchIpAddressControls[] = {
    {IDC_OK, K::DefaultPushButton, "Assign", 54, 143, 50, 14},
    {IDC_CANCEL, K::PushButton, "Cancel", 108, 143, 50, 14},
    {IDC_BATCH_CAMERA_COUNT, K::Label, "XXX checked cameras will be readdressed.", 7, 9, 200, 8},
    {kStaticId, K::Label, "Addresses already used by cameras in the list are skipped.", 7, 23, 200,
     8},
    {kStaticId, K::Label, "First IP Address :", 17, 44, 77, 8},
    {kStaticId, K::Label, "Subnet Mask :", 17, 61, 77, 8},
    {kStaticId, K::Label, "Default Gateway :", 17, 78, 77, 8},
    {kStaticId, K::Label, "Primary DNS Server :", 17, 95, 77, 8},
    {kStaticId, K::Label, "Secondary DNS Server :", 17, 112, 77, 8},
    {IDC_IP_VALUE, K::IpAddressField, "", 97, 42, 100, 15},
    {IDC_NETMASK_VALUE, K::IpAddressField, "", 97, 59, 100, 15},
    {IDC_GATEWAY_VALUE, K::IpAddressField, "", 97, 76, 100, 15},
    {IDC_DNS1_VALUE, K::IpAddressField, "", 97, 93, 100, 15},
    {IDC_DNS2_VALUE, K::IpAddressField, "", 97, 110, 100, 15},
};

// Cancel, 50 wide at x 62, is centred in the 175-unit dialog: (175 - 50) / 2 = 62.5. The
// right-aligned percent ends at 138 + 25 = 163, the progress bar's right edge (10 + 153).
constexpr ControlTemplate kFirmwareUpgradeControls[] = {
    {IDC_CANCEL, K::PushButton, "Cancel", 62, 100, 50, 14},
    {kStaticId, K::GroupBox, "", 6, 3, 161, 48},
    {IDC_ELAPSED_TIME, K::Label, "XX : XX : XX", 61, 77, 41, 8},
    {kStaticId, K::Label, "Elapsed Time :", 11, 77, 49, 8},
    {IDC_PROGRESS, K::ProgressBar, "", 10, 32, 153, 8},
    {kStaticId, K::GroupBox, "", 7, 50, 161, 44},
    {IDC_PERCENT, K::RightLabel, "XXX %", 138, 17, 25, 8},
    {IDC_PHASE, K::Label, "Upgrade XXX.XXX.XXX.XXX", 11, 17, 119, 8},
    {IDC_CAMERA_COUNT, K::Label, "XXX / XXX", 61, 62, 41, 8},
    {kStaticId, K::Label, "Complete :", 23, 62, 37, 8},
};

// The firmware dialog's upper group is repeated at the same places, with its one button just below
// the group at y 57.
constexpr ControlTemplate kSearchControls[] = {
    {IDC_OK, K::PushButton, "Done", 62, 57, 50, 14},
    {kStaticId, K::GroupBox, "", 6, 3, 161, 48},
    {IDC_PROGRESS, K::ProgressBar, "", 10, 32, 153, 8},
    {IDC_PERCENT, K::RightLabel, "XXX %", 138, 17, 25, 8},
    {IDC_PHASE, K::Label, "During XXX Seconds", 11, 17, 119, 8},
};

// Each edit sits 3 units above its label, so the 14-unit box centres on the 8-unit text. OK and
// Cancel end at 157 + 50 = 207, the edits' right edge (55 + 152).
constexpr ControlTemplate kCameraLoginControls[] = {
    {IDC_LOGIN_FOR, K::Label, "For every camera (the default)", 7, 7, 200, 8},
    {kStaticId, K::Label, "User name", 7, 25, 46, 8},
    {IDC_USER_NAME, K::Edit, "", 55, 22, 152, 14},
    {kStaticId, K::Label, "Password", 7, 43, 46, 8},
    {IDC_PASSWORD, K::PasswordEdit, "", 55, 40, 152, 14},
    {IDC_FOR_EVERY_CAMERA, K::CheckBox, "Use for every camera (the default)", 55, 58, 152, 12},
    {IDC_REMEMBER, K::CheckBox, "Remember on this computer", 55, 72, 152, 12},
    {IDC_USE_DEFAULT_LOGIN, K::PushButton, "Use the default", 7, 92, 64, 14},
    {IDC_OK, K::DefaultPushButton, "OK", 103, 92, 50, 14},
    {IDC_CANCEL, K::PushButton, "Cancel", 157, 92, 50, 14},
};

// Lookups go by Id, so the order here is free; with a repeated id only the first entry would be
// found.
constexpr DialogTemplate kTemplates[] = {
    {IDD_MAIN, "Velarion", 403, 339, kMainControls},
    {IDD_IP_ADDRESS_CONFIGURATION, "IP Address Configuration", 214, 178,
     kIpAddressConfigurationControls},
    {IDD_FIRMWARE_UPGRADE, "Firmware Upgrade", 175, 121, kFirmwareUpgradeControls},
    {IDD_SEARCH, "Searching ...", 175, 78, kSearchControls},
    {IDD_CAMERA_LOGIN, "Camera Login", 214, 113, kCameraLoginControls},
    {IDD_BATCH_IP_ADDRESS, "Assign IP Addresses", 214, 164, kBatchIpAddressControls},
};

}  // namespace

const DialogTemplate& FindDialogTemplate(int id) {
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.Id == id) {
      return dialog;
    }
  }
  // An id not in kTemplates throws std::out_of_range naming that id.
  throw std::out_of_range("no dialog template " + std::to_string(id));
}
