#include "app/camera_find.h"

#include <gtest/gtest.h>

namespace {

CameraInfo Camera() {
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.Name,
               "Entr\xC3\xA9"
               "e Nord");
  SetFieldText(info.IpAddress, "192.168.10.57");
  SetFieldText(info.MacAddress, "02:1A:2B:3C:4D:5E");
  SetFieldText(info.Model, "VX-4210");
  SetFieldText(info.FirmwareVersion, "V2.7.14");
  SetFieldText(info.SerialNumber, "SN998877");
  return info;
}

TEST(CameraFind, TableOfTypedTexts) {
  struct Case {
    const char* typed;
    bool matches;
  };
  for (const Case& c : {
           Case{"", true},  // nothing to find: every camera
           Case{"   ", true},
           Case{"nord", true},          // name, case-insensitively
           Case{"ENTR\xC3\x89", true},  // and beyond ASCII
           Case{"  Nord ", true},       // the spaces around are not looked for
           Case{"168.10.5", true},      // address
           Case{"192.168.10.58", false},
           Case{"vx-42", true},   // model
           Case{"v2.7", true},    // firmware version
           Case{"021a2b", true},  // MAC without separators
           Case{"02:1a:2b", true},
           Case{"02-1A-2B", true},
           Case{"3c4d5e", true},  // its end, across separators
           Case{"1A:2B:3C:4D:5E", true},
           Case{"2b-3c:4d", true},
           Case{"021a2c", false},
           Case{"02:1a:2b:", true},  // a separator typed last
           Case{"SN998877", false},  // the serial number is not looked at
           Case{"10057", false},     // an address's digits are not a MAC address's
           Case{"nord vx", false},   // the whole text, not words apart
       }) {
    EXPECT_EQ(CameraFind(wxString::FromUTF8(c.typed)).Matches(Camera()), c.matches) << c.typed;
  }
}

TEST(CameraFind, IsOnOnlyWithSomethingToFind) {
  EXPECT_FALSE(CameraFind().IsOn());
  EXPECT_FALSE(CameraFind(" \t").IsOn());
  EXPECT_TRUE(CameraFind("a").IsOn());
}

TEST(CameraFind, EmptyFieldsAreNotFoundByAnything) {
  CameraInfo unnamed = EmptyCameraInfo();
  SetFieldText(unnamed.IpAddress, "10.0.0.5");
  EXPECT_FALSE(CameraFind("a").Matches(unnamed));
  EXPECT_FALSE(CameraFind("0a").Matches(unnamed)) << "no MAC address yet";
  EXPECT_TRUE(CameraFind("10.0").Matches(unnamed));
}

}  // namespace
