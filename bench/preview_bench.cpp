// How long the preview takes to show one camera picture, end to end: a
// 1920x1080 JPEG (quality 85) is handed to the main window's picture control,
// decoded and stretched to the control's size on its decoder thread, and the
// frame drawn into a memory DC, picture after picture. Prints the mean and the
// longest picture; fails when the mean is not under the target. Then times the
// decoder's worst case: a picture refused by its header, and one at the size
// limit. Needs a display (run it under xvfb-run).
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "controls/picture_ctrl.h"
#include "dialogs/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

constexpr int kPictureWidth = 1920;
constexpr int kPictureHeight = 1080;
constexpr int kWarmUpFrames = 3;
constexpr int kFrames = 50;
constexpr double kTargetMs = 20.0;

// A picture with the detail of a camera's view: a lit gradient, texture that
// varies every few pixels, and bands of fine stripes.
std::vector<std::uint8_t> CameraLikeJpeg() {
  wxImage image(kPictureWidth, kPictureHeight);
  unsigned char* rgb = image.GetData();
  std::uint32_t seed = 12345;
  std::vector<int> texture((kPictureWidth / 4 + 1) * (kPictureHeight / 4 + 1));
  for (int& value : texture) {
    seed = seed * 1664525u + 1013904223u;
    value = static_cast<int>(seed >> 27) - 16;  // -16..15
  }
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      int grain = texture[(y / 4) * (kPictureWidth / 4 + 1) + x / 4];
      int stripes = (y / 270) % 2 == 1 && (x / 3) % 2 == 0 ? 40 : 0;
      int values[3] = {60 + x * 150 / kPictureWidth + grain + stripes,
                       90 + y * 120 / kPictureHeight + grain,
                       180 - y * 140 / kPictureHeight + grain / 2 + stripes};
      for (int value : values) {
        *rgb++ = static_cast<unsigned char>(std::clamp(value, 0, 255));
      }
    }
  }
  image.SetOption(wxIMAGE_OPTION_QUALITY, 85);
  wxMemoryOutputStream stream;
  if (!image.SaveFile(stream, wxBITMAP_TYPE_JPEG)) {
    return {};
  }
  std::vector<std::uint8_t> bytes(stream.GetLength());
  stream.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Whether the drawn frame shows a picture: the plain background would be one colour.
bool ShowsPicture(const wxBitmap& frame) {
  wxImage drawn = frame.ConvertToImage();
  const unsigned char* rgb = drawn.GetData();
  std::size_t bytes = static_cast<std::size_t>(drawn.GetWidth()) * drawn.GetHeight() * 3;
  return std::any_of(rgb, rgb + bytes, [&](unsigned char value) { return value != rgb[0]; });
}

// The picture with its frame header changed to claim side x side pixels: the
// decoder fills what the data does not cover.
std::vector<std::uint8_t> Claiming(std::vector<std::uint8_t> jpeg, int side) {
  for (std::size_t at = 2; at + 8 < jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
    if (jpeg[at + 1] == 0xc0) {
      for (std::size_t field : {at + 5, at + 7}) {
        jpeg[field] = static_cast<std::uint8_t>(side >> 8);
        jpeg[field + 1] = static_cast<std::uint8_t>(side & 0xff);
      }
      break;
    }
  }
  return jpeg;
}

// Hands the picture over as the snapshot worker does, waits until the decoder
// has dealt with it, and draws: the times of the three steps.
struct Steps {
  double HandOver = 0;
  double Decode = 0;
  double Draw = 0;
  double Total() const { return HandOver + Decode + Draw; }
};

Steps ShowPicture(CPictureCtrl& preview, const std::vector<std::uint8_t>& picture, wxDC& dc) {
  auto start = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(preview.PictureMutex());
    preview.SetPictureBytes(picture.data(), picture.size());
  }
  auto handed_over = std::chrono::steady_clock::now();
  while (!preview.IsPictureSettled()) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  auto decoded = std::chrono::steady_clock::now();
  preview.DrawPicture(dc);
  auto drawn = std::chrono::steady_clock::now();
  return {Milliseconds(handed_over - start), Milliseconds(decoded - handed_over),
          Milliseconds(drawn - decoded)};
}

int RunBenchmark() {
  // The main window's layout, without the window itself (which would start discovery).
  wxDialog window(nullptr, wxID_ANY, "preview benchmark");
  BuildDialogFromTemplate(window, FindDialogTemplate(IDD_MAIN));
  auto* preview = static_cast<CPictureCtrl*>(window.FindWindow(IDC_PREVIEW));
  wxSize size = preview->GetClientSize();

  std::vector<std::uint8_t> picture = CameraLikeJpeg();
  if (picture.empty()) {
    std::fprintf(stderr, "cannot make the JPEG picture\n");
    return 2;
  }

  wxBitmap frame(size);
  wxMemoryDC dc(frame);
  std::vector<Steps> steps;
  for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
    Steps shown = ShowPicture(*preview, picture, dc);
    if (i >= kWarmUpFrames) {
      steps.push_back(shown);
    }
  }
  Steps refused = ShowPicture(*preview, Claiming(picture, 16000), dc);
  Steps at_limit = ShowPicture(*preview, Claiming(picture, 8192), dc);
  dc.SelectObject(wxNullBitmap);
  if (!ShowsPicture(frame)) {
    std::fprintf(stderr, "the preview drew no picture\n");
    return 2;
  }

  auto mean = [&](double (*step)(const Steps&)) {
    double sum = 0;
    for (const Steps& shown : steps) {
      sum += step(shown);
    }
    return sum / kFrames;
  };
  double total = mean([](const Steps& s) { return s.Total(); });
  double longest = std::max_element(steps.begin(), steps.end(), [](const Steps& a, const Steps& b) {
                     return a.Total() < b.Total();
                   })->Total();
  std::printf("picture %dx%d JPEG q85, %zu bytes; preview %dx%d px; %d pictures\n", kPictureWidth,
              kPictureHeight, picture.size(), size.x, size.y, kFrames);
  std::printf("bytes to drawn frame: mean %.2f ms, max %.2f ms (target: mean < %.0f ms)\n", total,
              longest, kTargetMs);
  std::printf("  hand-over %.3f ms, decode and stretch (decoder thread) %.2f ms, draw %.3f ms\n",
              mean([](const Steps& s) { return s.HandOver; }),
              mean([](const Steps& s) { return s.Decode; }),
              mean([](const Steps& s) { return s.Draw; }));
  std::printf(
      "decoder thread: 16000x16000 claimed, refused in %.2f ms; 8192x8192 claimed, %.0f ms\n",
      refused.Decode, at_limit.Decode);
  return total < kTargetMs ? 0 : 1;
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }
  int result = RunBenchmark();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
