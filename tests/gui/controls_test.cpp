/*
 * Drives a shade button and a picture control with simulated pointer and key input on a shown
 * frame, then checks what they draw by rendering them into memory bitmaps and reading pixels.
 * ControlsTest builds a frame, a panel and one button with two generated icons, and counts the
 * button's command events. Each test moves the simulated pointer or keys, pumps events until the
 * state it expects, then compares pixels or counts. PictureCtrlTest adds a picture control, hands
 * it encoded bytes under its mutex as a worker would, and waits for the decode to settle before
 * rendering.
 */
#include <wx/bmpbndl.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wfstream.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "controls/my_shade_button_st.h"
#include "controls/picture_ctrl.h"
#include "tests/gui/gui_test_support.h"

namespace {

// Builds a 32 x 32 bitmap from an SVG holding a 24 x 24 square of the given fill at offset 4,
// transparent elsewhere, so the icon's first drawn pixel lies 4 pixels right and down from where
// the icon is placed.
wxBitmap SquareIcon(const char* fill) {
  wxString svg = wxString::Format(
      "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32' viewBox='0 0 32 32'>"
      "<rect x='4' y='4' width='24' height='24' fill='%s'/></svg>",
      fill);
  return wxBitmapBundle::FromSVG(svg.utf8_str().data(), wxSize(32, 32)).GetBitmap(wxSize(32, 32));
}

// The top-left corner of the first pixel that is not the face colour in rows
// below the border: where the icon starts.
wxPoint FirstIconPixel(const wxImage& image, const wxColour& face) {
  // Scanning starts at row and column 2 and stops two columns short of the right edge, which keeps
  // the outer two pixels of edge out of the search; {-1, -1} means only face colour was found.
  for (int y = 2; y < image.GetHeight(); ++y) {
    for (int x = 2; x < image.GetWidth() - 2; ++x) {
      if (PixelAt(image, x, y) != face) {
        return {x, y};
      }
    }
  }
  return {-1, -1};
}

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(400, 300));
    // A frame stretches a single child over itself: the controls sit on a panel.
    panel = new wxPanel(frame);
    // A fixed 8-point font gives the label the same size whatever the desktop's default font is,
    // so pixel positions stay put.
    panel->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    button = new CMyShadeButtonST(panel, 1001, "Search", wxPoint(20, 20), wxSize(80, 64));
    // The tests later compare drawn faces with colours read from NormalImage and HoverImage after
    // this call.
    button->BuildShadeImages();
    button->SetIcons(SquareIcon("#d02020"), SquareIcon("#808080"));
    // The button's command event travels up to the frame; only id 1001 counts, so commands from
    // other controls added by a test are ignored.
    frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
      if (event.GetId() == 1001) {
        ++clicks;
      }
    });
    frame->Show();
    frame->Raise();
    // Simulated input needs a window that is really on screen; the assertion ends the test early
    // if it never shows.
    ASSERT_TRUE(PumpUntil([this] { return frame->IsShownOnScreen(); }));
  }
  void TearDown() override {
    // Screen point (390, 290) lies inside the 400 x 300 frame but far from the button at (20, 20)
    // to (100, 84), so the pointer leaves the button before the frame goes.
    wxUIActionSimulator().MouseMove(390, 290);
    frame->Destroy();
    // Runs pending events so the destroyed frame is actually gone before the next test builds its
    // own.
    wxTheApp->Yield(true);
  }

  wxImage RenderButton() {
    // Draws through DrawButton into an 80 x 64 memory bitmap, so the result does not depend on
    // what else covers the screen.
    return Render(button->GetSize(), [this](wxDC& dc) { button->DrawButton(dc); });
  }
  // (40, 32) is the middle of the 80 x 64 button, turned into screen coordinates because the
  // simulator moves the pointer in screen space.
  wxPoint ButtonCentre() { return button->ClientToScreen(wxPoint(40, 32)); }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  CMyShadeButtonST* button = nullptr;
  int clicks = 0;
};

TEST_F(ControlsTest, HoverRaisesAndLightensThePressShiftsAndSinks) {
  // The keys stay with a field, so the button draws no focus frame here.
  wxTextCtrl* entry = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(20, 200), wxSize(120, -1));
  entry->SetFocus();
  ASSERT_TRUE(PumpUntil([entry] { return wxWindow::FindFocus() == entry; }));
  wxImage idle = RenderButton();
  // Pixel (4, 60) is near the bottom-left corner, inside the face but clear of the icon and the
  // one-pixel edge.
  wxColour idle_face = PixelAt(idle, 4, 60);
  RgbColour normal = button->NormalImage.ColourAt(4, 60);
  EXPECT_EQ(idle_face, wxColour(normal.Red, normal.Green, normal.Blue));
  EXPECT_EQ(PixelAt(idle, 0, 0), idle_face) << "no border while idle";
  wxPoint idle_icon = FirstIconPixel(idle, idle_face);
  // The 32-pixel icon sits at x = (80 - 32) / 2 = 24 and y = 3; its square starts 4 pixels in, at
  // (28, 7).
  EXPECT_EQ(idle_icon, wxPoint(24 + 4, 3 + 4)) << "icon centred, three pixels below the top";

  wxUIActionSimulator mouse;
  mouse.MouseMove(ButtonCentre());
  // Simulated motion arrives asynchronously, so every state change is waited for by pumping
  // events.
  ASSERT_TRUE(PumpUntil([this] { return button->IsHovered(); }));
  EXPECT_FALSE(button->HasCapture()) << "the hover holds no pointer grab";
  wxImage hovered = RenderButton();
  RgbColour hover = button->HoverImage.ColourAt(4, 60);
  EXPECT_EQ(PixelAt(hovered, 4, 60), wxColour(hover.Red, hover.Green, hover.Blue));
  wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  // Hovering draws a raised edge: highlight at the top-left pixel, shadow at (79, 63), the last
  // pixel of the 80 x 64 button.
  EXPECT_EQ(PixelAt(hovered, 0, 0), highlight);
  EXPECT_EQ(PixelAt(hovered, 79, 63), shadow);

  mouse.MouseDown();
  ASSERT_TRUE(PumpUntil([this] { return button->IsPressed(); }));
  wxImage pressed = RenderButton();
  // Pressing swaps the two edge colours, and the icon moves one pixel right and down, to (29, 8).
  EXPECT_EQ(PixelAt(pressed, 0, 0), shadow);
  EXPECT_EQ(PixelAt(pressed, 79, 63), highlight);
  EXPECT_EQ(FirstIconPixel(pressed, PixelAt(pressed, 4, 60)), idle_icon + wxPoint(1, 1));
  mouse.MouseUp();
  // The command is sent on release, not on the press.
  ASSERT_TRUE(PumpUntil([this] { return clicks == 1; }));

  // Moving 200 right and 100 down puts the pointer clear of the button and of the picture control.
  mouse.MouseMove(ButtonCentre() + wxPoint(200, 100));
  ASSERT_TRUE(PumpUntil([this] { return !button->IsHovered(); }));
  EXPECT_FALSE(button->HasCapture());
  EXPECT_EQ(PixelAt(RenderButton(), 0, 0), idle_face);
}

// Pressing on the button and dragging off it ends both hover and pressed look, while the button
// keeps the pointer grab until release; releasing away from it gives no command.
TEST_F(ControlsTest, DraggingAPressOffTheButtonEndsTheHoverButKeepsTheCapture) {
  wxUIActionSimulator mouse;
  mouse.MouseMove(ButtonCentre());
  ASSERT_TRUE(PumpUntil([this] { return button->IsHovered(); }));
  mouse.MouseDown();
  ASSERT_TRUE(PumpUntil([this] { return button->IsPressed(); }));
  mouse.MouseMove(ButtonCentre() + wxPoint(150, 0));
  ASSERT_TRUE(PumpUntil([this] { return !button->IsHovered(); }));
  EXPECT_FALSE(button->IsPressed());
  EXPECT_TRUE(button->HasCapture());
  mouse.MouseUp();
  ASSERT_TRUE(PumpUntil([this] { return !button->HasCapture(); }));
  EXPECT_EQ(clicks, 0) << "a press released outside is no click";
}

// While the pointer rests on the button, typed text still reaches the focused field and Escape
// still reaches the frame's char hook.
TEST_F(ControlsTest, KeysReachTheWindowWhileThePointerRestsOnAButton) {
  wxTextCtrl* entry = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(20, 200), wxSize(120, -1));
  entry->SetFocus();
  ASSERT_TRUE(PumpUntil([entry] { return wxWindow::FindFocus() == entry; }));
  int escapes = 0;
  frame->Bind(wxEVT_CHAR_HOOK, [&escapes](wxKeyEvent& event) {
    escapes += event.GetKeyCode() == WXK_ESCAPE ? 1 : 0;
    // Skip lets the key go on to the focused field's normal handling after it is counted.
    event.Skip();
  });
  wxUIActionSimulator input;
  input.MouseMove(ButtonCentre());
  ASSERT_TRUE(PumpUntil([this] { return button->IsHovered(); }));
  input.Text("42");
  input.Char(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return entry->GetValue() == "42" && escapes == 1; }))
      << entry->GetValue() << " " << escapes;
  EXPECT_TRUE(button->IsHovered());
}

// A mouse click does not take the keyboard focus, but Tab does, and with the focus the button
// draws a frame and answers Space and Return with commands.
TEST_F(ControlsTest, TabReachesTheButtonWhichShowsItsFocusAndTakesSpaceAndEnter) {
  wxTextCtrl* entry = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(20, 200), wxSize(120, -1));
  entry->SetFocus();
  ASSERT_TRUE(PumpUntil([entry] { return wxWindow::FindFocus() == entry; }));
  wxImage without_focus = RenderButton();

  // A click presses the button and leaves the keys with the field.
  wxUIActionSimulator input;
  input.MouseMove(ButtonCentre());
  ASSERT_TRUE(PumpUntil([this] { return button->IsHovered(); }));
  input.MouseClick();
  ASSERT_TRUE(PumpUntil([this] { return clicks == 1; }));
  EXPECT_EQ(wxWindow::FindFocus(), entry);

  input.MouseMove(ButtonCentre() + wxPoint(200, 100));
  ASSERT_TRUE(PumpUntil([this] { return !button->IsHovered(); }));
  input.Char(WXK_TAB);
  ASSERT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == button; }));
  EXPECT_NE(RenderButton().GetData(), without_focus.GetData()) << "the focus does not show";
  // Compares the first three rows, width * 3 bytes each, against the unfocused drawing: the focus
  // frame changes pixels only further inside.
  EXPECT_TRUE(std::equal(without_focus.GetData(),
                         without_focus.GetData() + without_focus.GetWidth() * 3 * 3,
                         RenderButton().GetData()))
      << "the focus frame stays inside the face";
  input.Char(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([this] { return clicks == 2; }));
  input.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([this] { return clicks == 3; }));
}

// A double click counts as two commands, so a fast second press is not lost.
TEST_F(ControlsTest, DoubleClickGivesTwoCommands) {
  wxUIActionSimulator mouse;
  mouse.MouseMove(ButtonCentre());
  ASSERT_TRUE(PumpUntil([this] { return button->IsHovered(); }));
  mouse.MouseDblClick();
  EXPECT_TRUE(PumpUntil([this] { return clicks == 2; })) << clicks;
}

TEST_F(ControlsTest, DisabledButtonShowsItsGreyIconAndNoHover) {
  wxImage enabled = RenderButton();
  // (40, 20) lies inside the icon's square, which runs from (28, 7) to (51, 30), so it shows the
  // fill colour of whichever icon is drawn.
  EXPECT_EQ(PixelAt(enabled, 40, 20), wxColour(0xd0, 0x20, 0x20));
  button->Disable();
  wxImage disabled = RenderButton();
  EXPECT_EQ(PixelAt(disabled, 40, 20), wxColour(0x80, 0x80, 0x80));

  wxUIActionSimulator().MouseMove(ButtonCentre());
  // A single yield only lets the motion arrive; the check is that it gave no hover while disabled.
  wxTheApp->Yield(true);
  EXPECT_FALSE(button->IsHovered());
}

// Saves the image into a memory stream, then copies the stream's bytes out.
std::vector<std::uint8_t> Encode(const wxImage& image, wxBitmapType type) {
  wxMemoryOutputStream out;
  image.SaveFile(out, type);
  std::vector<std::uint8_t> bytes(out.GetLength());
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// A small JPEG whose frame header claims 16000 x 16000 pixels: a decoder would
// fill the picture out to that size (768 MB, seconds of work), grey where data
// is missing.
std::vector<std::uint8_t> PictureBomb() {
  std::vector<std::uint8_t> jpeg = Encode(wxImage(16, 16), wxBITMAP_TYPE_JPEG);
  // Walks the JPEG segments: from the marker's 0xFF at `at`, the big-endian length in the next two
  // bytes counts itself, so the next marker is at at + 2 + length; at + 8 < size keeps every byte
  // read or written here in range.
  for (std::size_t at = 2; at + 8 < jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
    if (jpeg[at + 1] == 0xc0) {
      // In a baseline frame header the height sits at at + 5 and the width at at + 7, both
      // big-endian: 16000 is written as 62 and 128, and 62 * 256 + 128 = 16000.
      for (std::size_t side : {at + 5, at + 7}) {
        jpeg[side] = 16000 >> 8;
        jpeg[side + 1] = 16000 & 0xff;
      }
      return jpeg;
    }
  }
  // An empty result means no baseline frame header was found; callers assert it is not empty.
  return {};
}

class PictureCtrlTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    picture = new CPictureCtrl(panel, 1015, wxPoint(150, 20), wxSize(40, 30));
  }
  // As the snapshot worker hands a picture over.
  bool HandOver(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(picture->PictureMutex());
    return picture->SetPictureBytes(bytes.data(), bytes.size());
  }
  wxImage Render() {
    // The leading :: reaches the global Render helper, which this member of the same name hides.
    return ::Render(wxSize(40, 30), [&](wxDC& dc) { picture->DrawPicture(dc); });
  }
  // What the control shows once the last picture handed over is decoded or refused.
  wxImage RenderSettled() {
    EXPECT_TRUE(PumpUntil([this] { return picture->IsPictureSettled(); }));
    return Render();
  }
  void ExpectRedAndBlueHalves(const wxImage& shown) {
    EXPECT_EQ(PixelAt(shown, 0, 0), *wxRED);
    EXPECT_EQ(PixelAt(shown, 39, 29), *wxBLUE);
  }

  CPictureCtrl* picture = nullptr;
  // A 2:1 picture, left half red and right half blue.
  std::vector<std::uint8_t> red_and_blue = [] {
    wxImage two_colours(20, 10);
    two_colours.SetRGB(wxRect(0, 0, 10, 10), 255, 0, 0);
    two_colours.SetRGB(wxRect(10, 0, 10, 10), 0, 0, 255);
    return Encode(two_colours, wxBITMAP_TYPE_PNG);
  }();
};

TEST_F(PictureCtrlTest, PictureFillsTheControlAndUndecodableBytesLeaveItShown) {
  ASSERT_TRUE(HandOver(red_and_blue));
  wxImage shown = RenderSettled();
  // Stretched over the whole 4:3 control: the two halves cover it to the edges.
  EXPECT_EQ(PixelAt(shown, 0, 0), *wxRED);
  EXPECT_EQ(PixelAt(shown, 0, 29), *wxRED);
  EXPECT_EQ(PixelAt(shown, 39, 0), *wxBLUE);
  EXPECT_EQ(PixelAt(shown, 39, 29), *wxBLUE);
  // The 20 x 10 picture is stretched to 40 x 30: each source column becomes two, so red covers x 0
  // to 19 and blue 20 to 39, and x 15 and 24 fall on each side of the seam.
  EXPECT_EQ(PixelAt(shown, 15, 15), *wxRED);
  EXPECT_EQ(PixelAt(shown, 24, 15), *wxBLUE);

  std::vector<std::uint8_t> error_page = {'<', 'h', 't', 'm', 'l', '>'};
  ASSERT_TRUE(HandOver(error_page));
  EXPECT_TRUE(picture->HasPicture());
  ExpectRedAndBlueHalves(RenderSettled());

  picture->ClearPicture();
  EXPECT_FALSE(picture->HasPicture());
  // Without a picture the control draws the panel's background over the black fill Render starts
  // with.
  EXPECT_EQ(PixelAt(Render(), 20, 15), panel->GetBackgroundColour());
}

TEST_F(PictureCtrlTest, ANoticeShowsOnlyWhileThereIsNoPicture) {
  picture->SetSize(wxSize(120, 40));
  auto render = [&] {
    return ::Render(wxSize(120, 40), [&](wxDC& dc) { picture->DrawPicture(dc); });
  };
  auto has_text = [&](const wxImage& shown) {
    for (int x = 0; x < shown.GetWidth(); ++x) {
      // Row 20 is the middle of the 40-pixel-high control, where a one-line notice is drawn.
      if (PixelAt(shown, x, 20) != panel->GetBackgroundColour()) {
        return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(has_text(render()));
  picture->SetNotice("Offline");
  EXPECT_TRUE(has_text(render()));
  ASSERT_TRUE(HandOver(red_and_blue));
  ASSERT_TRUE(PumpUntil([this] { return picture->IsPictureSettled(); }));
  // The 20-pixel-wide picture stretched to 120 is six times wider, so red covers x 0 to 59 and x
  // 30 is red.
  EXPECT_EQ(PixelAt(render(), 30, 20), *wxRED) << "the picture covers the notice";
}

// The hint goes on lines of its own under the notice, wrapped to the width:
// the block of text grows downwards and keeps within the sides.
TEST_F(PictureCtrlTest, TheHintIsWrappedUnderTheNotice) {
  const wxSize size(160, 120);
  picture->SetSize(size);
  auto text_rows = [&] {
    wxImage shown = ::Render(size, [&](wxDC& dc) { picture->DrawPicture(dc); });
    std::vector<int> rows;  // those with any pixel other than the background
    for (int y = 0; y < size.GetHeight(); ++y) {
      for (int x = 0; x < size.GetWidth(); ++x) {
        if (PixelAt(shown, x, y) != panel->GetBackgroundColour()) {
          rows.push_back(y);
          break;
        }
      }
    }
    return rows;
  };
  // The text block's height, from its first row with text to its last.
  auto height = [](const std::vector<int>& rows) { return rows.back() - rows.front(); };
  picture->SetNotice("Offline");
  const std::vector<int> notice_alone = text_rows();
  ASSERT_FALSE(notice_alone.empty());
  picture->SetNotice("Offline", "Check");
  const std::vector<int> short_hint = text_rows();
  ASSERT_FALSE(short_hint.empty());
  EXPECT_GT(height(short_hint), height(notice_alone)) << "a line under the notice";
  picture->SetNotice("Offline", "Check the power and the cable of the camera at its mast");
  EXPECT_EQ(picture->NoticeHint(), "Check the power and the cable of the camera at its mast");
  const std::vector<int> long_hint = text_rows();
  ASSERT_FALSE(long_hint.empty());
  // Two more lines at least: the hint was wrapped.
  EXPECT_GT(height(long_hint), height(short_hint) + height(notice_alone));
  picture->SetNotice("");
  EXPECT_TRUE(text_rows().empty());
}

// A picture bomb is refused by its header, never decoded: the repaint right after
// the hand-over, and every one after, shows the last good picture.
TEST_F(PictureCtrlTest, OversizedPictureIsRefusedAndTheLastGoodOneStays) {
  std::vector<std::uint8_t> bomb = PictureBomb();
  ASSERT_FALSE(bomb.empty());
  ASSERT_TRUE(HandOver(red_and_blue));
  ExpectRedAndBlueHalves(RenderSettled());

  ASSERT_TRUE(HandOver(bomb));
  EXPECT_TRUE(picture->HasPicture());
  // Rendering right after the hand-over, before the refused bytes have settled, already shows the
  // previous picture.
  ExpectRedAndBlueHalves(Render());
  ExpectRedAndBlueHalves(RenderSettled());
}

// A picture still being decoded when the preview is cleared never shows up.
TEST_F(PictureCtrlTest, ClearingDropsAPictureBeingDecoded) {
  ASSERT_TRUE(HandOver(red_and_blue));
  picture->ClearPicture();
  // The decoder takes pictures in turn: once a refused one has settled, the
  // cleared one has been dealt with too.
  ASSERT_TRUE(HandOver(PictureBomb()));
  // (20, 15) is the middle of the 40 x 30 control: the background there means the cleared picture
  // was not drawn.
  EXPECT_EQ(PixelAt(RenderSettled(), 20, 15), panel->GetBackgroundColour());
}

}  // namespace
