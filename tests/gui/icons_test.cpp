/*
 * Checks the icons LoadIcon and ApplicationIcons produce: sizes, transparency and colour content,
 * that each grey icon has the outline of its colour icon, that each id in the range gives a
 * different picture, and that ids outside the range or a zero size give no icon.
 */
#include <wx/image.h>

#include <vector>

#include <gtest/gtest.h>

#include "resources/icons.h"

namespace {

struct IconCase {
  int ResourceId;
  int Size;  // the size the program shows it at
};

const IconCase kColourIcons[] = {
    {IDR_MAINFRAME, 32}, {IDI_CAMERA_ONLINE, 16},    {IDI_SELECT_ALL, 32},
    {IDI_CLEAR_ALL, 32}, {IDI_SEARCH, 32},           {IDI_ASSIGN_IP, 32},
    {IDI_HOME_PAGE, 32}, {IDI_FIRMWARE_UPGRADE, 32}, {IDI_PROFILE_UPLOAD, 32},
};

// Each grey icon and the colour icon it is made from.
struct GreyCase {
  int GreyId;
  int ColourId;
  int Size;
};

const GreyCase kGreyIcons[] = {
    {IDI_CAMERA_OFFLINE, IDI_CAMERA_ONLINE, 16},
    {IDI_SELECT_ALL_GREY, IDI_SELECT_ALL, 32},
    {IDI_CLEAR_ALL_GREY, IDI_CLEAR_ALL, 32},
    {IDI_SEARCH_GREY, IDI_SEARCH, 32},
    {IDI_ASSIGN_IP_GREY, IDI_ASSIGN_IP, 32},
    {IDI_HOME_PAGE_GREY, IDI_HOME_PAGE, 32},
    {IDI_FIRMWARE_UPGRADE_GREY, IDI_FIRMWARE_UPGRADE, 32},
    {IDI_PROFILE_UPLOAD_GREY, IDI_PROFILE_UPLOAD, 32},
};

// A failed load gives an empty image, so the caller's IsOk assertion ends that case instead of
// reading pixels of nothing.
wxImage LoadIconImage(int resource_id, int size) {
  wxBitmap bitmap = LoadIcon(resource_id, size);
  EXPECT_TRUE(bitmap.IsOk()) << "icon " << resource_id;
  return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

// A pixel counts as visible when its alpha is above zero.
int CountVisiblePixels(const wxImage& image) {
  int visible = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      visible += image.GetAlpha(x, y) > 0 ? 1 : 0;
    }
  }
  return visible;
}

// Coloured means visible with red, green and blue not all equal; grey and black pixels never
// count.
int CountColouredPixels(const wxImage& image) {
  int coloured = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
      coloured += image.GetAlpha(x, y) > 0 && (r != g || g != b) ? 1 : 0;
    }
  }
  return coloured;
}

// One alpha byte per pixel, width * height in all; the callers assert HasAlpha first.
std::vector<unsigned char> AlphaMask(const wxImage& image) {
  const unsigned char* alpha = image.GetAlpha();
  return {alpha, alpha + image.GetWidth() * image.GetHeight()};
}

// Pixels and transparency, for telling pictures apart.
std::vector<unsigned char> Pixels(const wxImage& image) {
  // Three colour bytes per pixel, followed by the alpha mask, so two icons differing only in
  // transparency still compare unequal.
  std::vector<unsigned char> pixels(image.GetData(),
                                    image.GetData() + 3 * image.GetWidth() * image.GetHeight());
  std::vector<unsigned char> alpha = AlphaMask(image);
  pixels.insert(pixels.end(), alpha.begin(), alpha.end());
  return pixels;
}

TEST(IconsTest, ColourIconsRenderAtTheirSizeWithVisibleColouredPixels) {
  for (const IconCase& icon : kColourIcons) {
    SCOPED_TRACE(testing::Message() << "icon " << icon.ResourceId);
    wxImage image = LoadIconImage(icon.ResourceId, icon.Size);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(icon.Size, icon.Size));
    ASSERT_TRUE(image.HasAlpha());
    const int area = icon.Size * icon.Size;
    // A picture, not a blank or a filled square: a good part drawn, some clear.
    EXPECT_GT(CountVisiblePixels(image), area / 5);
    EXPECT_LT(CountVisiblePixels(image), area);
    EXPECT_GT(CountColouredPixels(image), area / 10);
  }
}

TEST(IconsTest, GreyIconsAreTheColourPictureWithoutColour) {
  for (const GreyCase& icon : kGreyIcons) {
    SCOPED_TRACE(testing::Message() << "icon " << icon.GreyId);
    wxImage grey = LoadIconImage(icon.GreyId, icon.Size);
    wxImage colour = LoadIconImage(icon.ColourId, icon.Size);
    ASSERT_TRUE(grey.IsOk() && colour.IsOk());
    EXPECT_EQ(grey.GetSize(), wxSize(icon.Size, icon.Size));
    ASSERT_TRUE(grey.HasAlpha() && colour.HasAlpha());
    EXPECT_GT(CountVisiblePixels(grey), icon.Size * icon.Size / 5);
    EXPECT_EQ(CountColouredPixels(grey), 0);
    // Equal alpha masks mean the grey icon has exactly the colour icon's shape.
    EXPECT_EQ(AlphaMask(grey), AlphaMask(colour));
  }
}

TEST(IconsTest, EveryIconIsADifferentPicture) {
  std::vector<std::vector<unsigned char>> seen;
  // Every id from IDR_MAINFRAME to IDI_PROFILE_UPLOAD_GREY is loaded at 32 pixels, so the ids must
  // form one unbroken range.
  for (int id = IDR_MAINFRAME; id <= IDI_PROFILE_UPLOAD_GREY; ++id) {
    wxImage image = LoadIconImage(id, 32);
    ASSERT_TRUE(image.IsOk());
    std::vector<unsigned char> pixels = Pixels(image);
    for (size_t other = 0; other < seen.size(); ++other) {
      // One entry is pushed per id in order, so IDR_MAINFRAME plus the index gives back the
      // earlier icon's id.
      EXPECT_NE(pixels, seen[other]) << "icons " << IDR_MAINFRAME + int(other) << " and " << id;
    }
    seen.push_back(std::move(pixels));
  }
}

TEST(IconsTest, UnknownNumbersAndEmptySizesGiveNoIcon) {
  // The ids just below and just above the range, and a zero size, must each give a bitmap that is
  // not ok.
  EXPECT_FALSE(LoadIcon(IDR_MAINFRAME - 1, 32).IsOk());
  EXPECT_FALSE(LoadIcon(IDI_PROFILE_UPLOAD_GREY + 1, 32).IsOk());
  EXPECT_FALSE(LoadIcon(IDI_SEARCH, 0).IsOk());
}

TEST(IconsTest, ApplicationIconsComeInThreeSizes) {
  wxIconBundle icons = ApplicationIcons();
  ASSERT_EQ(icons.GetIconCount(), 3u);
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE(testing::Message() << "size " << size);
    // FALLBACK_NONE makes a missing size fail rather than return another size's icon.
    wxIcon icon = icons.GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetSize(), wxSize(size, size));
    wxBitmap bitmap;
    bitmap.CopyFromIcon(icon);
    wxImage image = bitmap.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    // More than half of each application icon's pixels must be visible.
    EXPECT_GT(CountVisiblePixels(image), size * size / 2);
  }
}

}  // namespace
