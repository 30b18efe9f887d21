/*
 * Checks the text the scan prints: table lines built from a CameraInfo and the confirmation after
 * a set-network message. Columns are fixed-width and counted in displayed characters, and control
 * characters in a camera's text are replaced.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/camera_output.h"
#include "scan/scan_commands.h"

namespace {

// Starts from EmptyCameraInfo and fills every field through SetFieldText, so only the address,
// port, MAC and name differ between calls.
CameraInfo Camera(const char* ip, int port, const char* mac, std::string_view name) {
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.IpAddress, ip);
  info.WebPort = port;
  SetFieldText(info.MacAddress, mac);
  SetFieldText(info.Uuid, std::string("1419D68A-1DDF-11BF-A10F-") + "001B2C3D4E5F");
  SetFieldText(info.Name, name);
  SetFieldText(info.Model, "IPC-2100");
  SetFieldText(info.SerialNumber, "SN1");
  SetFieldText(info.FirmwareVersion, "V1.0.0");
  info.DhcpEnable = 1;
  SetFieldText(info.NetIp, "10.0.0.5");
  SetFieldText(info.NetMask, "255.255.255.0");
  SetFieldText(info.Gateway, "10.0.0.1");
  SetFieldText(info.DnsIp1, "10.0.0.1");
  SetFieldText(info.DnsIp2, "0.0.0.0");
  return info;
}

TEST(ScanOutput, TableLinesKeepTheirColumnsAndShowNoControlCharacters) {
  // Columns are padded to 17 and 7 characters, and in the detailed table to 19, 18, 14 and 18
  // after that. The last column is not padded.
  EXPECT_EQ(TableHeader(false), "ADDRESS          PORT   MAC\n");
  EXPECT_EQ(TableLine(Camera("10.0.0.5", 8080, "00:1B:2C:3D:4E:5F", "Lobby"), false),
            "10.0.0.5         8080   00:1B:2C:3D:4E:5F\n");
  EXPECT_EQ(TableHeader(true),
            "ADDRESS          PORT   MAC                NAME              MODEL         SERIAL"
            "            FIRMWARE\n");
  // "Café" is four characters wide; the escape sequence, the line break and the
  // C1 control (U+009B, a terminal's one-byte CSI) become "?".
  EXPECT_EQ(
      TableLine(Camera("10.0.0.5", 80, "00:1B:2C:3D:4E:5F", "Caf\xC3\xA9\x1B[2J\n\xC2\x9B"), true),
      "10.0.0.5         80     00:1B:2C:3D:4E:5F  Caf\xC3\xA9?[2J??        IPC-2100      "
      "SN1               V1.0.0\n");
  // An empty name or firmware version is printed as - so that the columns stay aligned.
  CameraInfo undetailed = Camera("10.0.0.6", 80, "00:1B:2C:3D:4E:60", "");
  SetFieldText(undetailed.FirmwareVersion, "");
  EXPECT_EQ(TableLine(undetailed, true),
            "10.0.0.6         80     00:1B:2C:3D:4E:60  -                 IPC-2100      SN1      "
            "         -\n");
}

TEST(ScanOutput, SetNetworkConfirmationNamesEverySettingSent) {
  SetNetworkSettings dhcp;
  // The MAC is printed with two upper-case digits per group, so 2:1a:0:0:2:1 becomes
  // 02:1A:00:00:02:01. Under DHCP only the mode line follows.
  dhcp.MacAddress = "2:1a:0:0:2:1";
  dhcp.Dhcp = true;
  EXPECT_EQ(SetNetworkConfirmation(dhcp, "lan0"),
            "Sent to 02:1A:00:00:02:01 on lan0:\n"
            "  mode         DHCP\n"
            "The camera does not answer this message.\n");

  SetNetworkSettings fixed;
  fixed.MacAddress = "02:1A:00:00:02:01";
  fixed.IpAddress = "10.77.1.40";
  fixed.Prefix = 20;
  fixed.SubnetMask = "255.255.240.0";
  fixed.Gateway = "10.77.1.1";
  fixed.DnsIp1 = "10.77.1.2";
  EXPECT_EQ(SetNetworkConfirmation(fixed, "lan0, lan1"),
            "Sent to 02:1A:00:00:02:01 on lan0, lan1:\n"
            "  mode         static\n"
            "  address      10.77.1.40/20\n"
            "  subnet mask  255.255.240.0\n"
            "  gateway      10.77.1.1\n"
            "  DNS 1        10.77.1.2\n"
            "  DNS 2        0.0.0.0 (none)\n"
            "The camera does not answer this message.\n");
}

}  // namespace
