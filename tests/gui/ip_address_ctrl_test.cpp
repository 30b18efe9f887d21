/*
 * Tests CIPAddressCtrl, the four-part dotted address field, inside a real frame with a plain text
 * entry before and after it, so focus moving into and out of the field can be observed. Keys go
 * through wxUIActionSimulator as real presses, and each check polls with PumpUntil until the event
 * queue has delivered the effect. PartTexts reads the four part texts in display order so
 * whole-field states can be compared at once.
 */
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "controls/ip_address_ctrl.h"
#include "tests/gui/gui_test_support.h"

namespace {

using Parts = std::array<wxString, CIPAddressCtrl::kPartCount>;

Parts PartTexts(const CIPAddressCtrl& field) {
  Parts texts;
  for (int index = 0; index < CIPAddressCtrl::kPartCount; ++index) {
    texts[index] = field.Part(index)->GetValue();
  }
  return texts;
}

// A frame holding the field between two plain entries, typed into with real key
// presses.
class IpAddressCtrlTest : public testing::Test {
 protected:
  void SetUp() override {
    // The frame is 400 wide, so the pointer point set below (x 300) lies inside it, to the right
    // of the controls.
    m_frame = new wxFrame(nullptr, wxID_ANY, "ip", wxPoint(40, 40), wxSize(400, 140));
    auto* panel = new wxPanel(m_frame);
    m_before = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(120, 28));
    m_field = new CIPAddressCtrl(panel, wxID_ANY, wxPoint(10, 45), wxSize(175, 24));
    m_after = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 80), wxSize(120, 28));
    m_frame->Show();
    m_frame->Raise();
    // Simulated keys only reach a frame that is shown and active, so setup waits for both before
    // any test types.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    // Without a window manager the keyboard follows the pointer.
    m_simulator.MouseMove(m_frame->GetScreenPosition() + wxPoint(300, 60));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsActive(); }));
  }
  // Destroying the frame destroys its child controls too, so the member pointers are not freed one
  // by one.
  void TearDown() override { m_frame->Destroy(); }

  void Focus(wxWindow* window) {
    window->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == window; }));
  }
  // Presses keys on the focused window; callers wait for their effect.
  void Type(const char* text) {
    m_simulator.Text(text);
    // Yield handles what is already queued, but simulated keys can arrive later, which is why
    // callers wait on the effect.
    wxTheApp->Yield(true);
  }
  void Key(int key_code, int modifiers = wxMOD_NONE) {
    m_simulator.Char(key_code, modifiers);
    wxTheApp->Yield(true);
  }

  wxFrame* m_frame = nullptr;
  wxTextCtrl* m_before = nullptr;
  CIPAddressCtrl* m_field = nullptr;
  wxTextCtrl* m_after = nullptr;
  wxUIActionSimulator m_simulator;
};

TEST_F(IpAddressCtrlTest, ShowsTheFirstOctetOnTheLeftAndReadsEmptyPartsAsZero) {
  EXPECT_TRUE(m_field->IsBlank());
  // A new field is blank and reads as 0.
  EXPECT_EQ(m_field->GetAddress(), 0u);
  m_field->SetAddress(0xC0A8010Au);
  EXPECT_EQ(PartTexts(*m_field), (Parts{"192", "168", "1", "10"}));
  EXPECT_FALSE(m_field->IsBlank());
  m_field->Part(1)->ChangeValue("");
  // Only the second octet's byte becomes zero; the other three parts keep their values.
  EXPECT_EQ(m_field->GetAddress(), 0xC000010Au);
  m_field->SetAddress(0);
  EXPECT_EQ(PartTexts(*m_field), (Parts{"0", "0", "0", "0"}));
  // After SetAddress(0) every part shows "0", so blank means empty texts, not a zero value.
  EXPECT_FALSE(m_field->IsBlank());
}

struct TypingCase {
  const char* Typed;
  Parts Shown;
};

TEST_F(IpAddressCtrlTest, TypingKeepsEachPartADigitNumberUpTo255) {
  // Traced: "19216811" fills part 0 with 192 and moves on, fills part 1 with 168 and moves on,
  // then leaves 11 in part 2 because no dot or third digit follows.
  const TypingCase cases[] = {
      {"192.168.1.10", {"192", "168", "1", "10"}},
      {"19216811", {"192", "168", "11", ""}},  // a full part moves on
      {"300.7", {"255", "7", "", ""}},         // too big becomes 255
      {"1a2 b.-x3", {"12", "3", "", ""}},      // only digits and dots count
      {"1.2.3.4.5", {"1", "2", "3", "45"}},    // the last part has no next one
      {"1234", {"123", "4", "", ""}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    for (int index = 0; index < CIPAddressCtrl::kPartCount; ++index) {
      // Parts are emptied with ChangeValue so clearing sends no text event and cannot move focus
      // before typing starts.
      m_field->Part(index)->ChangeValue("");
    }
    Focus(m_field->Part(0));
    Type(c.Typed);
    EXPECT_TRUE(PumpUntil([&] { return PartTexts(*m_field) == c.Shown; }))
        << PartTexts(*m_field)[0] << "." << PartTexts(*m_field)[1] << "." << PartTexts(*m_field)[2]
        << "." << PartTexts(*m_field)[3];
  }
}

TEST_F(IpAddressCtrlTest, BackspaceInAnEmptyPartGoesBackToThePreviousOne) {
  Focus(m_field->Part(0));
  Type("12.");
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_field->Part(1); }));
  // In the empty part 1, the first Backspace only moves focus back. The second deletes the 2 of
  // "12", so typing 3 gives "13".
  Key(WXK_BACK);
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_field->Part(0); }));
  Key(WXK_BACK);
  Type("3");
  EXPECT_TRUE(PumpUntil([&] { return PartTexts(*m_field) == Parts{"13", "", "", ""}; }));
}

TEST_F(IpAddressCtrlTest, TabLeavesTheWholeFieldBothWays) {
  Focus(m_field->Part(0));
  Type("10");
  // Tab from a part leaves the whole field for m_after rather than going to the next part.
  // Shift+Tab from part 2 skips parts 1 and 0 and lands on m_before.
  Key(WXK_TAB);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_after; }));
  Focus(m_field->Part(2));
  Key(WXK_TAB, wxMOD_SHIFT);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_before; }));
}

TEST_F(IpAddressCtrlTest, PastingADottedAddressFillsAllParts) {
  // The paste goes into part 2, yet a valid address fills all four parts, and surrounding spaces
  // are ignored.
  Focus(m_field->Part(2));
  const std::pair<const char*, Parts> cases[] = {
      {" 10.1.2.3 ", {"10", "1", "2", "3"}},
      {"not an address", {"10", "1", "2", "3"}},
      {"10.1.2.300", {"10", "1", "2", "3"}},
  };
  // The cases run in order: the two bad clips are expected to leave the parts that the first clip
  // filled.
  for (const auto& [clip, shown] : cases) {
    SCOPED_TRACE(clip);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(clip));
    wxTheClipboard->Close();
    Key('V', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return PartTexts(*m_field) == shown; }));
  }
}

TEST_F(IpAddressCtrlTest, DisablingTheFieldDisablesEveryPart) {
  // Enable on the composite field must reach each of its kPartCount parts.
  m_field->Enable(false);
  for (int index = 0; index < CIPAddressCtrl::kPartCount; ++index) {
    EXPECT_FALSE(m_field->Part(index)->IsEnabled());
  }
  m_field->Enable(true);
  for (int index = 0; index < CIPAddressCtrl::kPartCount; ++index) {
    EXPECT_TRUE(m_field->Part(index)->IsEnabled());
  }
}

}  // namespace
