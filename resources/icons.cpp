/*
 * Renders the program's icons from embedded SVG pictures at whatever pixel size is asked.
 * kIconSources maps each resource id to a picture and a grey flag. LoadIcon looks the id up,
 * renders the picture and greys it when flagged, and ApplicationIcons builds the window's icon set
 * from LoadIcon.
 */
#include "resources/icons.h"

#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <algorithm>
#include <iterator>

#include "resources/embedded_svgs.h"

namespace {

struct IconSource {
  int ResourceId;
  const char* Svg;
  bool Grey;  // the picture turned to grey, same shape and transparency
};

// Each grey id shares its picture with the colour id beside it, so one SVG serves both states.
constexpr IconSource kIconSources[] = {
    {IDR_MAINFRAME, embedded_svg::application, false},
    {IDI_CAMERA_OFFLINE, embedded_svg::camera, true},
    {IDI_CAMERA_ONLINE, embedded_svg::camera, false},
    {IDI_SELECT_ALL, embedded_svg::select_all, false},
    {IDI_SELECT_ALL_GREY, embedded_svg::select_all, true},
    {IDI_CLEAR_ALL, embedded_svg::clear_all, false},
    {IDI_CLEAR_ALL_GREY, embedded_svg::clear_all, true},
    {IDI_SEARCH, embedded_svg::search, false},
    {IDI_SEARCH_GREY, embedded_svg::search, true},
    {IDI_ASSIGN_IP, embedded_svg::assign_ip, false},
    {IDI_ASSIGN_IP_GREY, embedded_svg::assign_ip, true},
    {IDI_HOME_PAGE, embedded_svg::home_page, false},
    {IDI_HOME_PAGE_GREY, embedded_svg::home_page, true},
    {IDI_FIRMWARE_UPGRADE, embedded_svg::firmware_upgrade, false},
    {IDI_FIRMWARE_UPGRADE_GREY, embedded_svg::firmware_upgrade, true},
    {IDI_PROFILE_UPLOAD, embedded_svg::profile_upload, false},
    {IDI_PROFILE_UPLOAD_GREY, embedded_svg::profile_upload, true},
};

}  // namespace

wxBitmap LoadIcon(int resource_id, int size) {
  const auto* source = std::find_if(
      std::begin(kIconSources), std::end(kIconSources),
      [resource_id](const IconSource& icon) { return icon.ResourceId == resource_id; });
  // An unknown id or a size below 1 gives wxNullBitmap instead of a render.
  if (source == std::end(kIconSources) || size < 1) {
    return wxNullBitmap;
  }
  const wxSize pixels(size, size);
  // The vector picture is rendered directly at size × size pixels; a size of 32 gives a 32 × 32
  // bitmap.
  wxBitmap bitmap = wxBitmapBundle::FromSVG(source->Svg, pixels).GetBitmap(pixels);
  if (!source->Grey || !bitmap.IsOk()) {
    return bitmap;
  }
  // Greyscale keeps the alpha channel, so the grey icon has the colour icon's outline.
  return wxBitmap(bitmap.ConvertToImage().ConvertToGreyscale());
}

wxIconBundle ApplicationIcons() {
  wxIconBundle icons;
  // 16, 32 and 48 pixel renders of the same picture go into one bundle.
  for (int size : {16, 32, 48}) {
    wxIcon icon;
    icon.CopyFromBitmap(LoadIcon(IDR_MAINFRAME, size));
    icons.AddIcon(icon);
  }
  return icons;
}
