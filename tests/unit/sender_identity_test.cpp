// Devices that share one address: the neighbour table names one MAC for all of
// them, so a WS-Discovery or SSDP reply is taken only when its uuid names that MAC.
#include <string>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "discovery/reply_text.h"
#include "discovery/ssdp.h"
#include "discovery/ws_discovery.h"
#include "tests/support/counted_mac_lookup.h"
#include "tests/support/recording_host.h"

namespace {

// One pair of uuid and sender MAC. The name becomes the test's name, and fits is the expected
// answer.
struct FitCase {
  const char* name;
  const char* uuid;
  const char* mac;
  bool fits;
};

// Runs the same check once for each FitCase.
class UuidAndSenderMac : public testing::TestWithParam<FitCase> {};

// A reply fits when its uuid names the sender's MAC or names no MAC at all.
TEST_P(UuidAndSenderMac, FitWhenTheUuidNamesThatMacOrNone) {
  const FitCase& c = GetParam();
  EXPECT_EQ(UuidFitsSenderMac(c.uuid, c.mac), c.fits);
}

// The MAC is read from twelve hex digits after 1419D68A-1DDF-11BF-A10F- and compared without
// regard to case, and it is found even when that prefix does not start the uuid. Too few digits, a
// non-hex digit or another prefix name no MAC, so those cases fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, UuidAndSenderMac,
    testing::Values(FitCase{"SameMac", "1419D68A-1DDF-11BF-A10F-021A00000001", "02:1A:00:00:00:01",
                            true},
                    FitCase{"LowerCaseDigits", "1419D68A-1DDF-11BF-A10F-021a000000ab",
                            "02:1A:00:00:00:AB", true},
                    FitCase{"AnotherDevicesMac", "1419D68A-1DDF-11BF-A10F-021A00000002",
                            "02:1A:00:00:00:01", false},
                    FitCase{"DiffersInTheLastDigit", "1419D68A-1DDF-11BF-A10F-021A00000001",
                            "02:1A:00:00:00:00", false},
                    FitCase{"PrefixInsideTheUuid", "X-1419D68A-1DDF-11BF-A10F-021A00000002",
                            "02:1A:00:00:00:01", false},
                    FitCase{"NoPrefixNamesNoMac", "5A3E7C10-2B4D-11E3-9C7F-021A00000002",
                            "02:1A:00:00:00:01", true},
                    FitCase{"TooFewDigitsNameNoMac", "1419D68A-1DDF-11BF-A10F-021A0000",
                            "02:1A:00:00:00:01", true},
                    FitCase{"NotHexNamesNoMac", "1419D68A-1DDF-11BF-A10F-021A0000000G",
                            "02:1A:00:00:00:01", true}),
    [](const auto& test) { return std::string(test.param.name); });

// The replies of the camera 02:1A:00:00:00:02, sent from an address whose
// neighbour entry names 02:1A:00:00:00:01.
constexpr const char* kOtherCameraUuid = "1419D68A-1DDF-11BF-A10F-021A00000002";

// A minimal ProbeMatches without namespace declarations and with no port in XAddrs.
std::string ProbeMatchesOf(const std::string& uuid) {
  return "<SOAP-ENV:Envelope><SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>"
         "<wsa:EndpointReference><wsa:Address>urn:uuid:" +
         uuid +
         "</wsa:Address></wsa:EndpointReference>"
         "<d:XAddrs>http://10.77.1.20/onvif/device_service</d:XAddrs>"
         "</d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// An SSDP search response whose USN carries the uuid before the :: separator.
std::string SearchResponseOf(const std::string& uuid) {
  return "HTTP/1.1 200 OK\r\nLOCATION: http://10.77.1.20/tvdevicedesc.xml\r\n"
         "ST: upnp:rootdevice\r\nUSN: uuid:" +
         uuid + "::upnp:rootdevice\r\n\r\n";
}

TEST(SharedAddressReplies, AReplyNamingAnotherMacThanTheSendersIsIgnoredByBothMethods) {
  RecordingHost host;
  host.search_running = true;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
  // Answers every lookup with 02:1A:00:00:00:01 and counts the calls.
  CountedMacLookup neighbour("02:1A:00:00:00:01");

  // HandleWsDiscoveryReply takes the sender address before the searcher and the reply text last,
  // while HandleSsdpReply takes the text second and the address third.
  HandleWsDiscoveryReply(neighbour.Lookup(), "10.77.1.20", searcher,
                         ProbeMatchesOf(kOtherCameraUuid));
  HandleSsdpReply(neighbour.Lookup(), SearchResponseOf(kOtherCameraUuid), "10.77.1.20", searcher);
  // Each reply looked up the sender's MAC once, so two replies give two calls.
  EXPECT_EQ(neighbour.Calls, 2);
  {
    // The camera table is read only while CameraTableLock is held.
    CameraTableLock lock(*searcher);
    EXPECT_TRUE(searcher->m_cameras.empty());
  }

  // The device the neighbour table names is taken in.
  HandleWsDiscoveryReply(neighbour.Lookup(), "10.77.1.20", searcher,
                         ProbeMatchesOf("1419D68A-1DDF-11BF-A10F-021A00000001"));
  HandleSsdpReply(neighbour.Lookup(), SearchResponseOf("1419D68A-1DDF-11BF-A10F-021A00000001"),
                  "10.77.1.20", searcher);
  {
    CameraTableLock lock(*searcher);
    // The WS-Discovery and SSDP replies from the matching device together give one camera entry,
    // not two.
    ASSERT_EQ(searcher->m_cameras.size(), 1u);
    EXPECT_EQ(FieldText(searcher->m_cameras[0]->Info.MacAddress), "02:1A:00:00:00:01");
  }
  DestroySearcher(searcher);
}

}  // namespace
