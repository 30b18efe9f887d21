#pragma once

#include <span>

// The program's dialog templates: every control of a dialog with its id, kind,
// text, position and size in dialog units, in template order (also the tab
// order). A small builder turns a template into wx controls; the dialog classes
// hold only behaviour.

enum class ControlKind {
  PushButton,
  DefaultPushButton,
  ShadeButton,  // the owner-drawn button with painted faces
  ListView,     // report view with check boxes, grid lines, full-row selection
  GroupBox,
  Label,           // left-aligned static text
  RightLabel,      // right-aligned static text
  ReadOnlyEdit,    // one line, read-only, scrolls horizontally
  FindField,       // one line to type what to find; the text is its cue while it is empty
  Edit,            // one line, editable, scrolls horizontally
  PasswordEdit,    // like Edit, but shows every character as a dot
  CheckBox,        // a box to tick, its text beside it
  RadioButton,     // the first of a template's radio buttons starts their group
  IpAddressField,  // four numeric parts of 0 to 255
  ProgressBar,
  PictureControl,  // the snapshot preview
};

inline constexpr int kStaticId = -1;  // a control the dialog never addresses

struct ControlTemplate {
  int Id;
  ControlKind Kind;
  const char* Text;
  int X, Y, Width, Height;  // dialog units
  bool Hidden = false;
};

struct DialogTemplate {
  int Id;
  const char* Caption;
  int Width, Height;  // dialog units
  std::span<const ControlTemplate> Controls;
};

inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_IP_ADDRESS_CONFIGURATION = 103;
inline constexpr int IDD_FIRMWARE_UPGRADE = 104;
inline constexpr int IDD_SEARCH = 105;
inline constexpr int IDD_CAMERA_LOGIN = 106;
inline constexpr int IDD_BATCH_IP_ADDRESS = 107;

// The template with id; the ids above exist.
const DialogTemplate& FindDialogTemplate(int id);
