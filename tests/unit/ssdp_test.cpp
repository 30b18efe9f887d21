#include "discovery/ssdp.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "tests/support/counted_mac_lookup.h"
#include "tests/support/recording_host.h"

namespace {

constexpr const char* kUuid = "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F";

// The replaceable header lines, each ending in CRLF, with defaults that give kUuid and port 49152.
// A case sets only the fields it changes.
struct ResponseParts {
  std::string start = "HTTP/1.1 200 OK\r\n";
  std::string server = "SERVER: Linux/2.6 UPnP/1.0 IPCamera/1.0\r\n";
  std::string location = "LOCATION: http://10.77.1.20:49152/tvdevicedesc.xml\r\n";
  std::string usn = std::string("USN: uuid:") + kUuid + "::upnp:rootdevice\r\n";
};

// The blank line at the end closes the header block. The CACHE-CONTROL, EXT and ST lines are fixed
// in every response.
std::string Response(const ResponseParts& parts) {
  return parts.start + "CACHE-CONTROL: max-age=1800\r\nEXT:\r\n" + parts.server + parts.location +
         "ST: upnp:rootdevice\r\n" + parts.usn + "\r\n";
}

std::string Location(const std::string& url) {
  return "LOCATION: " + url + "\r\n";
}
std::string Usn(const std::string& name) {
  return "USN: " + name + "\r\n";
}

struct SsdpCase {
  const char* name;
  std::string text;
  std::optional<std::string> uuid;  // nothing: the datagram is ignored
  std::int32_t port = 0;
};

void PrintTo(const SsdpCase& c, std::ostream* out) {
  *out << c.name;
}

// kUuid's 36 characters plus 219 F's make 255; the rejected case adds one more F for 256.
const std::string kLongUuid = std::string(kUuid) + std::string(255 - 36, 'F');
// 251 zeros and "8080" make 255 characters worth 8080; the rejected case puts one more zero in
// front.
const std::string kLongPortText = std::string(251, '0') + "8080";

std::vector<SsdpCase> SsdpCases() {
  // Prefixed to a complete response, so the rejected NOTIFY cases still carry a valid USN and
  // LOCATION.
  const std::string notify = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n";
  return {
      {"PortAfterHost", Response({}), kUuid, 49152},
      {"NoPort", Response({.location = Location("http://10.77.1.20/tvdevicedesc.xml")}), kUuid, 80},
      // The first http:// of the datagram decides, with the first ":" after it.
      {"EarlierHttpWithPort",
       Response({.server = "X-INFO: http://helper:8000/x\r\n",
                 .location = Location("http://10.77.1.20/tvdevicedesc.xml")}),
       kUuid, 8000},
      {"EarlierHttpWithoutPort",
       Response({.start = "HTTP/1.1 200 OK\r\nOPT: \"http://schemas.upnp.org/upnp/1/0/\"\r\n"}),
       kUuid, 0},
      {"UuidWithoutUuidMarker", Response({.usn = Usn(std::string(kUuid) + "::upnp:rootdevice")}),
       kUuid, 49152},
      {"UuidOf255Characters", Response({.usn = Usn("uuid:" + kLongUuid + "::upnp:rootdevice")}),
       kLongUuid, 49152},
      {"PortTextOf255Characters",
       Response({.location = Location("http://h:" + kLongPortText + "/tvdevicedesc.xml")}), kUuid,
       8080},

      {"Alive", notify + "NTS: ssdp:alive\r\n" + Response({}), std::nullopt},
      {"Byebye", notify + "NTS: ssdp:byebye\r\n" + Response({}), std::nullopt},
      {"LowerCaseUuidPrefix",
       Response({.usn = Usn("uuid:1419d68a-1ddf-11bf-a10f-001b2c3d4e5f::upnp:rootdevice")}),
       std::nullopt},
      {"NoSeparatorAfterUuid", Response({.usn = Usn(std::string("uuid:") + kUuid)}), std::nullopt},
      {"NoHttp", Response({.location = Location("https://10.77.1.20/tvdevicedesc.xml")}),
       std::nullopt},
      {"OtherDescription", Response({.location = Location("http://10.77.1.20:80/desc.xml")}),
       std::nullopt},
      {"UuidOf256Characters", Response({.usn = Usn("uuid:" + kLongUuid + "F::upnp:rootdevice")}),
       std::nullopt},
      {"PortTextOf256Characters",
       Response({.location = Location("http://h:0" + kLongPortText + "/tvdevicedesc.xml")}),
       std::nullopt},
      {"PortOverflow", Response({.location = Location("http://h:2147483648/tvdevicedesc.xml")}),
       std::nullopt},
      {"TextAfterNulIsNotRead", Response({.server = std::string("\0", 1)}), std::nullopt},
  };
}

class SsdpRules : public testing::TestWithParam<SsdpCase> {};

TEST_P(SsdpRules, GiveTheCamerasUuidAndPortOrNothing) {
  const SsdpCase& c = GetParam();
  std::optional<CameraSighting> camera = ParseSsdpResponse(c.text);
  // The datagram text is streamed on failure because several cases differ only in one header line.
  ASSERT_EQ(camera.has_value(), c.uuid.has_value()) << c.text;
  if (camera) {
    EXPECT_EQ(camera->Uuid, *c.uuid);
    EXPECT_EQ(camera->WebPort, c.port);
  }
}

INSTANTIATE_TEST_SUITE_P(Responses, SsdpRules, testing::ValuesIn(SsdpCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SsdpReply, ReportsTheCameraAtTheSendersAddressAskingItsMacOnlyForACameraResponse) {
  RecordingHost host;
  host.search_running = true;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
  // Each lookup answers with a fixed hardware address and counts its calls; the empty answer is
  // for a sender whose hardware address is not known.
  CountedMacLookup camera("00:1B:2C:3D:4E:5F"), other("00:1B:2C:3D:4E:60"), unknown("");
  // The LOCATION host differs from the sender, so the stored address shows that the sender's is
  // kept, with the port taken from LOCATION.
  HandleSsdpReply(camera.Lookup(),
                  Response({.location = Location("http://10.9.9.9:49152/tvdevicedesc.xml")}),
                  "10.77.1.21", searcher);
  HandleSsdpReply(other.Lookup(), "NOTIFY * HTTP/1.1\r\nNTS: ssdp:alive\r\n" + Response({}),
                  "10.77.1.22", searcher);
  // A camera's response from a sender whose hardware address is not known is dropped.
  HandleSsdpReply(unknown.Lookup(), Response({}), "10.77.1.23", searcher);
  // One lookup for each camera response, including the one then dropped, and none for the NOTIFY.
  EXPECT_EQ(camera.Calls, 1);
  EXPECT_EQ(other.Calls, 0);
  EXPECT_EQ(unknown.Calls, 1);
  {
    // m_cameras is read under the table lock, which ends with this block before DestroySearcher
    // runs.
    CameraTableLock lock(*searcher);
    ASSERT_EQ(searcher->m_cameras.size(), 1u);
    const CameraInfo& info = searcher->m_cameras[0]->Info;
    EXPECT_EQ(FieldText(info.IpAddress), "10.77.1.21");
    EXPECT_EQ(info.WebPort, 49152);
    EXPECT_EQ(FieldText(info.MacAddress), "00:1B:2C:3D:4E:5F");
    EXPECT_EQ(FieldText(info.Uuid), kUuid);
  }
  DestroySearcher(searcher);
}

}  // namespace
