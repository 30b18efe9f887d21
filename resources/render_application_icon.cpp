// Draws the application icon into PNG files for the desktop's icon theme, with
// the renderer that draws the window's icon, so both show the same picture.
//   render_application_icon FOLDER SIZE...
// writes FOLDER/<SIZE>x<SIZE>/apps/velarion.png for each size. Needs no display.
#include <wx/image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "resources/icons.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: render_application_icon FOLDER SIZE...\n", stderr);
    return 2;
  }
  wxImage::AddHandler(new wxPNGHandler);
  for (int i = 2; i < argc; ++i) {
    const std::string size = argv[i];
    const std::filesystem::path folder =
        std::filesystem::path(argv[1]) / (size + "x" + size) / "apps";
    wxBitmap icon = LoadIcon(IDR_MAINFRAME, std::atoi(size.c_str()));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string file = (folder / "velarion.png").string();
    if (!icon.IsOk() || !icon.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "render_application_icon: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
