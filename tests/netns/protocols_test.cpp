// The three discovery protocols over real sockets: a peer namespace plays a
// camera that answers on every protocol, and receives the set-network message.
#include <netinet/in.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "discovery/ws_discovery.h"
#include "tests/support/netns_thread.h"
#include "tests/support/recording_host.h"

using namespace std::chrono_literals;
using Notification = RecordingHost::Notification;

namespace {

// The span views the string's own bytes without copying them, so the string must outlive every use
// of the span.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The searcher runs in the host's namespace. One UDP socket in the camera's namespace plays the
// camera, sending its replies and receiving what the searcher sends.
class ProtocolsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test expects exactly one peer, which plays the camera.
    ASSERT_EQ(lab.Peers.size(), 1u);
    searcher = CreateSearcher({&host, IdleCameraWorker, StandardDiscoveryHandlers()});
    RunInNetworkNamespace(camera.Netns, [&] {
      socket = platform::CreateUdpSocket();
      platform::SetBroadcast(socket, true);
      // The socket is bound on any address at the vendor broadcast port. Replies therefore leave
      // from that port, and the set-network message sent to that port on the camera's link lands
      // here.
      ASSERT_TRUE(platform::BindSocket(socket, htonl(INADDR_ANY), kVendorBroadcastPort));
    });
  }
  void TearDown() override {
    DestroySearcher(searcher);
    platform::CloseSocket(socket);
  }

  // Sends from the camera's port 8992 to the host's port.
  void SendToHost(std::span<const std::uint8_t> datagram, std::uint16_t port) {
    // Replies go to the host's first address. A short send fails the test rather than leaving a
    // notification to wait for.
    ASSERT_EQ(
        platform::SendDatagram(socket, datagram, *platform::ParseIpv4(lab.HostAddresses[0]), port),
        static_cast<int>(datagram.size()));
  }

  // The camera's only record once notifications matching expected have arrived.
  CameraInfo RecordAfter(const std::vector<CameraNotifyCode>& expected) {
    // This waits up to 5 s for at least as many notifications as expected. It then compares the
    // whole list, so any extra notification fails the check. Clearing the list afterwards makes
    // the next call see only new notifications.
    bool arrived = host.WaitUntil(
        [&](const std::vector<Notification>& posted) { return posted.size() >= expected.size(); },
        5000ms);
    EXPECT_TRUE(arrived);
    std::vector<CameraNotifyCode> codes;
    for (const Notification& notification : host.Notifications()) {
      codes.push_back(notification.first);
    }
    EXPECT_EQ(codes, expected);
    host.ClearNotifications();
    // The table lock is held while the single record is read and copied out.
    CameraTableLock lock(*searcher);
    EXPECT_EQ(searcher->m_cameras.size(), 1u);
    // An empty table gives a blank record, so the test can go on after the failed expectation
    // instead of indexing an empty vector.
    return searcher->m_cameras.empty() ? EmptyCameraInfo() : searcher->m_cameras[0]->Info;
  }

  Lab lab = CurrentLab();
  // The fixture's lab member is declared above this one, so it is built first. If the lab has no
  // peers, at() throws here, before SetUp's assertion can run.
  const LabPeer& camera = lab.Peers.at(0);
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
  platform::SocketHandle socket = platform::kInvalidSocket;
};

// The same camera answers by WS-Discovery, then by SSDP, then by the vendor reply. Each answer
// must update the one record, and the web port it ends with comes from the protocols that name
// one.
TEST_F(ProtocolsTest, EachProtocolReportsTheCameraWithItsOwnPort) {
  host.search_running = true;
  platform::HardwareAddress camera_mac = *ParseMacText(camera.Mac);
  // The uuid is this fixed prefix followed by the MAC's hex digits with the colons dropped. For
  // example, a MAC of 00:1A:2B:3C:4D:5E gives the suffix 001A2B3C4D5E.
  std::string uuid = "1419D68A-1DDF-11BF-A10F-";
  for (char c : camera.Mac) {
    if (c != ':') {
      uuid += c;
    }
  }

  // The ProbeMatches reply carries the uuid in its endpoint address and gives a device service URL
  // on port 8080. The record must take the address, port, MAC and uuid from it.
  std::string probe_matches =
      "<?xml version=\"1.0\"?><s:Envelope><s:Body><d:ProbeMatches><d:ProbeMatch>"
      "<a:EndpointReference><a:Address>urn:uuid:" +
      uuid + "</a:Address></a:EndpointReference><d:XAddrs>http://" + camera.Address +
      ":8080/onvif/device_service</d:XAddrs></d:ProbeMatch></d:ProbeMatches></s:Body>"
      "</s:Envelope>";
  SendToHost(AsBytes(probe_matches), kWsDiscoveryPort);
  CameraInfo info = RecordAfter({CAMERA_ADDED});
  EXPECT_EQ(FieldText(info.IpAddress), camera.Address);
  EXPECT_EQ(info.WebPort, 8080);
  EXPECT_EQ(FieldText(info.MacAddress), camera.Mac);
  EXPECT_EQ(FieldText(info.Uuid), uuid);

  // The SSDP answer has the same uuid but gives port 49152 in its LOCATION. It is reported as a
  // removal, an addition and a name change, and the record then carries the new port.
  std::string response = "HTTP/1.1 200 OK\r\nLOCATION: http://" + camera.Address +
                         ":49152/tvdevicedesc.xml\r\nUSN: uuid:" + uuid +
                         "::upnp:rootdevice\r\n\r\n";
  SendToHost(AsBytes(response), kSsdpPort);
  info = RecordAfter({CAMERA_REMOVED, CAMERA_ADDED, CAMERA_NAME_CHANGED});
  EXPECT_EQ(info.WebPort, 49152);

  // The vendor reply names no port: the record keeps its own. (It is flagged to
  // take the reply's details, whose codes show that the reply was handled.)
  {
    CameraTableLock lock(*searcher);
    // The flag is set under the table lock, like every other access to the records.
    searcher->m_cameras.at(0)->NeedUdpBroadcastData = 1;
  }
  // As in the set-network check below, the first MAC given is the receiving side: here the
  // searcher, since the camera replies.
  std::vector<std::uint8_t> search_reply = BuildVendorPacket(
      searcher->m_local_mac, camera_mac, std::vector<std::uint8_t>{0x03, 0x01, 0x01});
  SendToHost(search_reply, kVendorBroadcastPort);
  // Only change codes follow, with no removal or addition. The existing record is updated in
  // place, and its port and uuid stay as SSDP left them.
  info = RecordAfter(
      {CAMERA_NAME_CHANGED, CAMERA_MODEL_CHANGED, CAMERA_SERIAL_CHANGED, CAMERA_VERSION_CHANGED});
  EXPECT_EQ(info.WebPort, 49152);
  EXPECT_EQ(FieldText(info.Uuid), uuid);
}

TEST_F(ProtocolsTest, SetNetworkMessageReachesTheCamerasLink) {
  ASSERT_TRUE(SendSetNetwork(searcher, camera.Mac, false, "10.77.1.50", "255.255.255.0",
                             "10.77.1.1", "10.77.1.2", "10.77.1.3"));
  // The camera's socket must receive the message within 5 s.
  ASSERT_EQ(platform::WaitReadable(socket, 5000ms), platform::WaitOutcome::Ready);
  std::vector<std::uint8_t> buffer(2048);
  platform::Ipv4Address sender = 0;
  int length = platform::ReceiveDatagram(socket, buffer, &sender);
  // The exact length is checked before the buffer is cut to it, so the comparison below covers the
  // whole datagram.
  ASSERT_EQ(length, 57);
  buffer.resize(57);
  EXPECT_EQ(platform::FormatIpv4(sender), lab.HostAddresses[0]);
  std::vector<std::uint8_t> payload = {0x02, 0x02, 0x00, 0x02, 0x03, 10,   77,   1,  50, 0x02, 0x04,
                                       255,  255,  255,  0,    0x02, 0x05, 10,   77, 1,  1,    0x02,
                                       0x06, 10,   77,   1,    2,    0x02, 0x07, 10, 77, 1,    3};
  // The packet goes from the searcher to the camera, so the camera's MAC comes first here.
  EXPECT_EQ(buffer, BuildVendorPacket(*ParseMacText(camera.Mac), searcher->m_local_mac, payload));
}

}  // namespace
