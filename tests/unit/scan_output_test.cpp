#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/camera_output.h"
#include "scan/scan_commands.h"

namespace {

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
  CameraInfo undetailed = Camera("10.0.0.6", 80, "00:1B:2C:3D:4E:60", "");
  SetFieldText(undetailed.FirmwareVersion, "");
  EXPECT_EQ(TableLine(undetailed, true),
            "10.0.0.6         80     00:1B:2C:3D:4E:60  -                 IPC-2100      SN1      "
            "         -\n");
}

TEST(ScanOutput, CsvQuotesOnlyWhatNeedsIt) {
  std::vector<CameraInfo> cameras = {
      Camera("10.0.0.5", 80, "00:1B:2C:3D:4E:5F", "Gate \"North\", east"),
      Camera("10.0.0.6", 8080, "00:1B:2C:3D:4E:60", "Line\r\nbreak"),
  };
  EXPECT_EQ(CsvDocument(cameras, false),
            "address,port,mac,uuid\r\n"
            "10.0.0.5,80,00:1B:2C:3D:4E:5F,1419D68A-1DDF-11BF-A10F-001B2C3D4E5F\r\n"
            "10.0.0.6,8080,00:1B:2C:3D:4E:60,1419D68A-1DDF-11BF-A10F-001B2C3D4E5F\r\n");
  EXPECT_EQ(CsvDocument(cameras, true),
            "address,port,mac,uuid,name,model,serial_number,firmware_version,dhcp,net_ip,"
            "net_mask,gateway,dns1,dns2\r\n"
            "10.0.0.5,80,00:1B:2C:3D:4E:5F,1419D68A-1DDF-11BF-A10F-001B2C3D4E5F,"
            "\"Gate \"\"North\"\", east\",IPC-2100,SN1,V1.0.0,1,10.0.0.5,255.255.255.0,10.0.0.1,"
            "10.0.0.1,0.0.0.0\r\n"
            "10.0.0.6,8080,00:1B:2C:3D:4E:60,1419D68A-1DDF-11BF-A10F-001B2C3D4E5F,"
            "\"Line\r\nbreak\",IPC-2100,SN1,V1.0.0,1,10.0.0.5,255.255.255.0,10.0.0.1,"
            "10.0.0.1,0.0.0.0\r\n");
  EXPECT_EQ(CsvDocument({}, false), "address,port,mac,uuid\r\n");
}

TEST(ScanOutput, JsonEscapesQuotesBackslashesAndControls) {
  std::vector<CameraInfo> cameras = {
      Camera("10.0.0.5", 80, "00:1B:2C:3D:4E:5F", "a\"b\\c\x01\xE9"),
  };
  EXPECT_EQ(JsonDocument(cameras, false),
            "[\n  {\"address\": \"10.0.0.5\", \"port\": 80, \"mac\": \"00:1B:2C:3D:4E:5F\", "
            "\"uuid\": \"1419D68A-1DDF-11BF-A10F-001B2C3D4E5F\"}\n]\n");
  std::string detailed = JsonDocument(cameras, true);
  EXPECT_NE(detailed.find("\"name\": \"a\\\"b\\\\c\\u0001\xC3\xA9\""), std::string::npos)
      << detailed;
  EXPECT_NE(detailed.find("\"dhcp\": true, \"net_ip\": \"10.0.0.5\""), std::string::npos);
  EXPECT_EQ(JsonDocument({}, true), "[]\n");
}

TEST(ScanOutput, SetNetworkConfirmationNamesEverySettingSent) {
  SetNetworkSettings dhcp;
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
