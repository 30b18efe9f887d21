/*
 * Feeds ParseProbeMatches WS-Discovery ProbeMatches replies and checks that it returns the
 * camera's uuid and web port, or nothing. It then checks HandleWsDiscoveryReply, which records the
 * camera at the sender's address. Reply assembles a SOAP envelope from ReplyParts, whose defaults
 * give kUuid and port 80, and each case replaces the elements it tests. The Body's child must be
 * ProbeMatches, with any prefix or letter case. Its EndpointReference must hold an Address with
 * text after "uuid:", and the first XAddrs URL must be http with the /onvif/device_service path.
 */
#include "discovery/ws_discovery.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "tests/support/counted_mac_lookup.h"
#include "tests/support/recording_host.h"

namespace {

constexpr const char* kUuid = "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F";

// The pieces of a ProbeMatches reply as a camera writes it; each case changes some.
struct ReplyParts {
  // OtherPrefixes swaps this for an empty s:Header and is still accepted, so the Action is not
  // required.
  std::string header =
      "<SOAP-ENV:Header><wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/"
      "discovery/ProbeMatches</wsa:Action></SOAP-ENV:Header>";
  std::string body = "<SOAP-ENV:Body>";
  std::string matches = "<d:ProbeMatches>";
  std::string endpoint = "<wsa:EndpointReference>";
  // urn:uuid: then kUuid; PlainUuid shows that the urn: part may be left out.
  std::string address = std::string("<wsa:Address>urn:uuid:") + kUuid + "</wsa:Address>";
  std::string endpoint_end = "</wsa:EndpointReference>";
  // No port in the URL, so the default reply expects port 80.
  std::string xaddrs = "<d:XAddrs>http://10.77.1.20/onvif/device_service</d:XAddrs>";
  std::string matches_end = "</d:ProbeMatches>";
  std::string body_end = "</SOAP-ENV:Body>";
};

// OtherPrefixes uses prefixes that these declarations never bind and is still accepted, so
// elements are found by local name.
std::string Reply(const ReplyParts& parts) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">" +
         parts.header + parts.body + parts.matches + "<d:ProbeMatch>" + parts.endpoint +
         parts.address + parts.endpoint_end +
         "<d:Types>dn:NetworkVideoTransmitter</d:Types>"
         "<d:Scopes>onvif://www.onvif.org/type/video_encoder</d:Scopes>" +
         parts.xaddrs + "<d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch>" +
         parts.matches_end + parts.body_end + "</SOAP-ENV:Envelope>";
}

std::string Address(const std::string& text) {
  return "<wsa:Address>" + text + "</wsa:Address>";
}
std::string XAddrs(const std::string& addresses) {
  return "<d:XAddrs>" + addresses + "</d:XAddrs>";
}

// The reply with a line break and indentation after every tag that another
// tag follows.
std::string Indented(const std::string& reply) {
  // For example, "<a><b>" becomes "<a>\n    <b>"; text between tags is left as it is.
  std::string indented;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    indented += reply[i];
    // The i + 1 bound keeps the look-ahead inside the string.
    if (reply[i] == '>' && i + 1 < reply.size() && reply[i + 1] == '<') {
      indented += "\n    ";
    }
  }
  return indented;
}

// Among the rejected cases, XAddrs must carry the d: prefix and Address must have no attributes.
// The other elements vary both freely.
struct ProbeMatchesCase {
  const char* name;
  std::string text;
  // The expected uuid is the Address text after "uuid:", as UuidPrefixInsideUuid shows by yielding
  // everything after "urn:uuid:".
  std::optional<std::string> uuid;  // nothing: the reply is ignored
  std::int32_t port = 0;
};

void PrintTo(const ProbeMatchesCase& c, std::ostream* out) {
  *out << c.name;
}

// kUuid's 36 characters plus 219 F's make 255; the rejected case adds one F for 256.
const std::string kLongUuid = std::string(kUuid) + std::string(255 - 36, 'F');
// 255 characters worth 8080; the rejected case puts one more zero in front.
const std::string kLongPortText = std::string(251, '0') + "8080";

// Port digits after the host's colon are read up to the first non-digit. Only the first of several
// space- or tab-separated XAddrs URLs counts, and 2147483647 is the largest port accepted.
std::vector<ProbeMatchesCase> ProbeMatchesCases() {
  // ChildNameOf255Characters uses 242 p's, a colon and the 12 letters of ProbeMatches, 255 in all.
  // 243 p's make 256 and are rejected.
  return {
      {"Typical", Reply({}), kUuid, 80},
      {"PortAfterHost", Reply({.xaddrs = XAddrs("http://10.77.1.20:8080/onvif/device_service")}),
       kUuid, 8080},
      {"PortDigitsEndAtNonDigit",
       Reply({.xaddrs = XAddrs("http://10.77.1.20:8080x/onvif/device_service")}), kUuid, 8080},
      // Several addresses: the port is the first one's, whatever the others say.
      {"IPv4ThenIPv6",
       Reply({.xaddrs = XAddrs("http://10.77.1.20/onvif/device_service "
                               "http://[fe80::21a:ff:fe00:101]/onvif/device_service")}),
       kUuid, 80},
      {"FirstAddressWithPort",
       Reply({.xaddrs = XAddrs("http://10.77.1.20:8080/onvif/device_service\t"
                               "http://[fe80::1]:8081/onvif/device_service")}),
       kUuid, 8080},
      {"SecondAddressWithPortIsIgnored",
       Reply({.xaddrs = XAddrs("http://10.77.1.20/onvif/device_service "
                               "http://10.77.1.20:8080/onvif/device_service")}),
       kUuid, 80},
      // As XML libraries write it: each element on a line of its own, indented.
      {"LineBreaksAndIndentationBetweenElements", Indented(Reply({})), kUuid, 80},
      {"LineBreakBeforeChild", Reply({.body = "<SOAP-ENV:Body>\r\n"}), kUuid, 80},
      {"BlankBeforeChild", Reply({.body = "<SOAP-ENV:Body> "}), kUuid, 80},
      {"PlainUuid", Reply({.address = Address(std::string("uuid:") + kUuid)}), kUuid, 80},
      {"UuidPrefixInsideUuid", Reply({.address = Address("urn:uuid:X-1419D68A-1DDF-11BF-A10F-1")}),
       "X-1419D68A-1DDF-11BF-A10F-1", 80},
      {"OtherPrefixes",
       Reply({.header = "<s:Header/>",
              .body = "<s:Body>",
              .matches = "<wd:ProbeMatches>",
              .endpoint = "<a:EndpointReference>",
              .address = std::string("<a:Address>uuid:") + kUuid + "</a:Address>",
              .endpoint_end = "</a:EndpointReference>",
              .matches_end = "</wd:ProbeMatches>",
              .body_end = "</s:Body>"}),
       kUuid, 80},
      {"NoPrefixes",
       Reply({.body = "<Body>",
              .matches = "<ProbeMatches>",
              .endpoint = "<EndpointReference>",
              .address = std::string("<Address>uuid:") + kUuid + "</Address>",
              .endpoint_end = "</EndpointReference>",
              .matches_end = "</ProbeMatches>",
              .body_end = "</Body>"}),
       kUuid, 80},
      {"ChildNameComparedIgnoringCase",
       Reply({.matches = "<d:PROBEMATCHES>", .matches_end = "</d:PROBEMATCHES>"}), kUuid, 80},
      {"AttributesOnBodyChildAndEndpoint",
       Reply({.body = "<SOAP-ENV:Body xmlns:x=\"urn:x\">",
              .matches = "<d:ProbeMatches xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/"
                         "discovery\">",
              .endpoint = "<wsa:EndpointReference xmlns:wsa=\"urn:a\">"}),
       kUuid, 80},
      {"ChildWithoutEndTagRunsToTheEnd", Reply({.matches_end = ""}), kUuid, 80},
      {"EndpointWithoutEndTagRunsToTheChildsEnd", Reply({.endpoint_end = ""}), kUuid, 80},
      // A start tag that a "<" breaks is no EndpointReference; the next one is.
      {"BrokenEndpointTagIsSkipped",
       Reply({.endpoint = "<wsa:EndpointReference x=\"a/<wsa:EndpointReference>"}), kUuid, 80},
      // Only a name in an end tag ("</") ends the EndpointReference.
      {"EndpointReferenceInside",
       Reply({.endpoint = "<wsa:EndpointReference><x:EndpointReference>",
              .endpoint_end = "</x:EndpointReference></wsa:EndpointReference>"}),
       kUuid, 80},
      {"BodyInAnotherNameIsSkipped",
       Reply({.header = "<SOAP-ENV:Header><x:BodyGuard>1</x:BodyGuard></SOAP-ENV:Header>"}), kUuid,
       80},
      {"UuidOf255Characters", Reply({.address = Address("uuid:" + kLongUuid)}), kLongUuid, 80},
      {"PortTextOf255Characters",
       Reply({.xaddrs = XAddrs("http://h:" + kLongPortText + "/onvif/device_service")}), kUuid,
       8080},
      {"LargestPort", Reply({.xaddrs = XAddrs("http://h:2147483647/onvif/device_service")}), kUuid,
       2147483647},
      {"ChildNameOf255Characters",
       Reply({.matches = "<" + std::string(242, 'p') + ":ProbeMatches>"}), kUuid, 80},

      {"EmptyText", "", std::nullopt},
      {"NoBody", Reply({.body = "<SOAP-ENV:Bodyx>"}), std::nullopt},
      {"Hello", Reply({.matches = "<d:Hello>", .matches_end = "</d:Hello>"}), std::nullopt},
      {"Bye", Reply({.matches = "<d:Bye>", .matches_end = "</d:Bye>"}), std::nullopt},
      {"ResolveMatches", Reply({.matches = "<d:ResolveMatches>"}), std::nullopt},
      // An empty child ends at its own tag: the EndpointReference after it is not in it.
      {"EmptyProbeMatches", Reply({.matches = "<d:ProbeMatches xmlns:d=\"urn:d\"/>"}),
       std::nullopt},
      {"EmptyEndpointReference", Reply({.endpoint = "<wsa:EndpointReference />"}), std::nullopt},
      {"NoEndpointReference",
       Reply({.endpoint = "<wsa:Endpoint>", .endpoint_end = "</wsa:Endpoint>"}), std::nullopt},
      {"NoAddress", Reply({.address = ""}), std::nullopt},
      {"AddressWithAttributes",
       Reply({.address = std::string("<wsa:Address x=\"1\">uuid:") + kUuid + "</wsa:Address>"}),
       std::nullopt},
      {"AddressWithoutEndTag", Reply({.address = std::string("<wsa:Address>uuid:") + kUuid}),
       std::nullopt},
      // Its first closing-looking name is not in an end tag: the scan fails there.
      {"AddressTextHoldingItsName",
       Reply({.address = Address(std::string("urn:uuid:") + kUuid + ":Address>")}), std::nullopt},
      {"AddressWithoutUuidMarker", Reply({.address = Address(std::string("urn:") + kUuid)}),
       std::nullopt},
      {"EmptyUuid", Reply({.address = Address("urn:uuid:")}), std::nullopt},
      {"LowerCaseUuidPrefix",
       Reply({.address = Address("uuid:1419d68a-1ddf-11bf-a10f-001b2c3d4e5f")}), std::nullopt},
      {"OtherDevice", Reply({.address = Address("uuid:2419D68A-1DDF-11BF-A10F-001B2C3D4E5F")}),
       std::nullopt},
      {"XAddrsWithOtherPrefix",
       Reply({.xaddrs = "<wsd:XAddrs>http://10.77.1.20/onvif/device_service</wsd:XAddrs>"}),
       std::nullopt},
      {"XAddrsWithHttps", Reply({.xaddrs = XAddrs("https://10.77.1.20/onvif/device_service")}),
       std::nullopt},
      {"XAddrsWithOtherPath", Reply({.xaddrs = XAddrs("http://10.77.1.20/onvif/services")}),
       std::nullopt},
      {"UuidOf256Characters", Reply({.address = Address("uuid:" + kLongUuid + "F")}), std::nullopt},
      {"PortTextOf256Characters",
       Reply({.xaddrs = XAddrs("http://h:0" + kLongPortText + "/onvif/device_service")}),
       std::nullopt},
      {"PortOverflow", Reply({.xaddrs = XAddrs("http://h:2147483648/onvif/device_service")}),
       std::nullopt},
      {"ChildNameOf256Characters",
       Reply({.matches = "<" + std::string(243, 'p') + ":ProbeMatches>"}), std::nullopt},
      {"TextAfterNulIsNotRead", Reply({.header = std::string("<a>\0</a>", 8)}), std::nullopt},
  };
}

class ProbeMatchesRules : public testing::TestWithParam<ProbeMatchesCase> {};

TEST_P(ProbeMatchesRules, GiveTheCamerasUuidAndPortOrNothing) {
  const ProbeMatchesCase& c = GetParam();
  // TextAfterNulIsNotRead shows that reading stops at a NUL in the header, so the Body after it is
  // never found.
  std::optional<CameraSighting> camera = ParseProbeMatches(c.text);
  // The reply text is streamed on failure because several cases differ only deep inside it.
  ASSERT_EQ(camera.has_value(), c.uuid.has_value()) << c.text;
  if (camera) {
    EXPECT_EQ(camera->Uuid, *c.uuid);
    EXPECT_EQ(camera->WebPort, c.port);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, ProbeMatchesRules, testing::ValuesIn(ProbeMatchesCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WsDiscoveryReply, ReportsTheCameraAtTheSendersAddressAskingItsMacOnlyForACameraReply) {
  RecordingHost host;
  host.search_running = true;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
  // Each lookup returns a fixed hardware address and counts its calls; the empty one is for a
  // sender whose hardware address is not known.
  CountedMacLookup camera("00:1B:2C:3D:4E:5F"), other("00:1B:2C:3D:4E:60"), unknown("");
  // The host in XAddrs is not where the record points.
  HandleWsDiscoveryReply(camera.Lookup(), "10.77.1.21", searcher,
                         Reply({.xaddrs = XAddrs("http://10.9.9.9:8080/onvif/device_service")}));
  HandleWsDiscoveryReply(other.Lookup(), "10.77.1.22", searcher,
                         Reply({.matches = "<d:Hello>", .matches_end = "</d:Hello>"}));
  // A camera's reply from a sender whose hardware address is not known is dropped.
  HandleWsDiscoveryReply(unknown.Lookup(), "10.77.1.23", searcher, Reply({}));
  // The lookup runs once for each ProbeMatches reply, including the one then dropped, and never
  // for the Hello.
  EXPECT_EQ(camera.Calls, 1);
  EXPECT_EQ(other.Calls, 0);
  EXPECT_EQ(unknown.Calls, 1);
  {
    CameraTableLock lock(*searcher);
    // Only the first reply adds a record: the Hello is no camera reply, and the unknown sender's
    // is dropped.
    ASSERT_EQ(searcher->m_cameras.size(), 1u);
    const CameraInfo& info = searcher->m_cameras[0]->Info;
    EXPECT_EQ(FieldText(info.IpAddress), "10.77.1.21");
    // Port 8080 is taken from XAddrs.
    EXPECT_EQ(info.WebPort, 8080);
    EXPECT_EQ(FieldText(info.MacAddress), "00:1B:2C:3D:4E:5F");
    EXPECT_EQ(FieldText(info.Uuid), kUuid);
  }
  // Frees the searcher after the table lock above has ended with its block.
  DestroySearcher(searcher);
}

}  // namespace
