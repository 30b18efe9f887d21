/*
 * Tests the vendor broadcast protocol in three parts. ParseVendorSearchReply turns a search-reply
 * datagram into a VendorSearchReply, HandleBroadcastReply applies it to the searcher's camera
 * table, and BuildSetNetworkPayload, BuildVendorPacket and SendSetNetwork produce the set-network
 * packet. Helpers build items, join them and wrap them in a packet addressed to this host, placed
 * in a zero-filled receive buffer. BroadcastReplyTest seeds records with AddKnown, sends a
 * datagram with Handle and then inspects the records and the host's notifications.
 */
#include "discovery/vendor_broadcast.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "tests/support/debug_output_on.h"
#include "tests/support/recording_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Notification = RecordingHost::Notification;

// This host's hardware address; SetUp copies it into the searcher, and replies aimed at any other
// address are expected to be dropped.
const platform::HardwareAddress kLocalMac = {0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
const platform::HardwareAddress kCameraMac = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
constexpr const char* kCameraMacText = "00:1B:2C:3D:4E:5F";
constexpr const char* kCameraUuid = "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F";

// One type byte followed by the text zero-padded to 58 bytes, 59 in all. A 58-character text fills
// the field with no terminating zero, and a longer one is cut to 58.
Bytes TextItem(std::uint8_t type, const std::string& text) {
  Bytes item = {type};
  item.insert(item.end(), text.begin(), text.end());
  item.resize(1 + 58, 0);
  return item;
}

Bytes AddressItem(std::uint8_t type, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                  std::uint8_t d) {
  return {type, a, b, c, d};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

// Every item a camera sends, in its usual order.
Bytes AllItems() {
  // By kFullReply, type 0 gives the model, 1 the serial, 3 the version, 5 the DHCP flag, and 6 to
  // 10 the address, mask, gateway and two DNS servers. No expected field depends on the type 2 and
  // type 4 items.
  return Join({TextItem(0, "VC-2000"), TextItem(1, "SN0042"), Bytes(17, 2), TextItem(3, "1.2.3"),
               Bytes{4, 0, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, Bytes{5, 1},
               AddressItem(6, 192, 168, 1, 20), AddressItem(7, 255, 255, 255, 0),
               AddressItem(8, 192, 168, 1, 1), AddressItem(9, 8, 8, 8, 8),
               AddressItem(10, 8, 8, 4, 4)});
}

// Puts the payload bytes 03 01 01 before the items and addresses the packet from kCameraMac to
// target. The header is 24 bytes, so payload byte 3 sits at offset 26.
Bytes SearchReply(const Bytes& items, const platform::HardwareAddress& target = kLocalMac) {
  return BuildVendorPacket(target, kCameraMac, Join({{0x03, 0x01, 0x01}, items}));
}

// As the receive thread hands it over: the datagram in a zero-filled buffer.
Bytes InReceiveBuffer(const Bytes& datagram) {
  // Zero-filled so that bytes past the datagram read as zero, which BytesPastTheDatagramReadAsZero
  // relies on.
  Bytes buffer(kReceiveBufferSize, 0);
  std::copy(datagram.begin(), datagram.end(), buffer.begin());
  return buffer;
}

VendorSearchReply Expected(std::string model, std::string serial, std::string version,
                           std::uint8_t dhcp, std::string ip, std::string mask, std::string gateway,
                           std::string dns1, std::string dns2) {
  // MAC and uuid are the camera's in every expected reply, kNoItems included, so they never come
  // from the items.
  return {kCameraMacText, kCameraUuid, model, serial, version, dhcp, ip, mask, gateway, dns1, dns2};
}

const VendorSearchReply kFullReply = Expected("VC-2000", "SN0042", "1.2.3", 1, "192.168.1.20",
                                              "255.255.255.0", "192.168.1.1", "8.8.8.8", "8.8.4.4");
const VendorSearchReply kNoItems =
    Expected("", "", "", 0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0");

// Bytes 22 and 23 follow the 10-byte identifier and the two 6-byte hardware addresses, and hold
// the payload length, high byte first.
Bytes WithPayloadLength(Bytes packet, std::uint8_t high, std::uint8_t low) {
  packet[22] = high;
  packet[23] = low;
  return packet;
}

struct ItemCase {
  const char* name;
  Bytes datagram;
  VendorSearchReply expected;
};

void PrintTo(const ItemCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<ItemCase> ItemCases() {
  VendorSearchReply model_only = kNoItems;
  model_only.Model = "VC-2000";
  // Only the later value of each repeated item should remain: model "second", DHCP 0, address
  // 10.0.0.2.
  VendorSearchReply overridden = kNoItems;
  overridden.Model = "second";
  overridden.DhcpEnable = 0;
  overridden.NetIp = "10.0.0.2";
  // A 58-character model has no terminator, yet the serial item after it is still expected to be
  // read.
  VendorSearchReply long_model = kNoItems;
  long_model.Model = std::string(58, 'M');
  long_model.SerialNumber = "SN0042";

  Bytes items_in_header_only = SearchReply({0});  // the model's value lies past the datagram
  // A length of 3 + 120 lets the item area run 120 bytes while the datagram holds one. The model
  // text is therefore read from the buffer's zeros and comes out empty.
  items_in_header_only = WithPayloadLength(items_in_header_only, 0, 3 + 120);
  // The length cases change only bytes 22 and 23 of a full reply, so any items they keep depend on
  // the length alone.
  return {
      {"AllItems", SearchReply(AllItems()), kFullReply},
      {"NoItems", SearchReply({}), kNoItems},
      // 260 = 01 04: only the low byte counts, an item area of 1 byte.
      {"LengthHighByteIsNotRead", WithPayloadLength(SearchReply(AllItems()), 1, 4), model_only},
      {"LengthBelowThreeReadsNoItems", WithPayloadLength(SearchReply(AllItems()), 0, 2), kNoItems},
      {"Type11EndsTheReading",
       SearchReply(Join({TextItem(0, "VC-2000"), Bytes{11}, TextItem(1, "SN0042")})), model_only},
      {"LaterItemOverrides",
       SearchReply(Join({TextItem(0, "first"), Bytes{5, 1}, AddressItem(6, 10, 0, 0, 1),
                         TextItem(0, "second"), Bytes{5, 0}, AddressItem(6, 10, 0, 0, 2)})),
       overridden},
      {"TextOf58Characters",
       SearchReply(Join({TextItem(0, std::string(58, 'M')), TextItem(1, "SN0042")})), long_model},
      {"BytesPastTheDatagramReadAsZero", items_in_header_only, kNoItems},
  };
}

class SearchReplyItems : public testing::TestWithParam<ItemCase> {};

TEST_P(SearchReplyItems, AreReadFromTheItemArea) {
  const ItemCase& c = GetParam();
  std::optional<VendorSearchReply> reply =
      ParseVendorSearchReply(InReceiveBuffer(c.datagram), kLocalMac);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, SearchReplyItems, testing::ValuesIn(ItemCases()),
                         [](const auto& test) { return std::string(test.param.name); });

class BroadcastReplyTest : public testing::Test {
 protected:
  // Must be set before any Handle call, since replies are matched against this address.
  void SetUp() override { searcher->m_local_mac = kLocalMac; }
  void TearDown() override { DestroySearcher(searcher); }

  // Adds a record as if read from a cache, with a fixed name and model so that changes to them
  // show. It then sets the record's flag under the same lock and returns the new record's id.
  std::int32_t AddKnown(const char* ip, std::int32_t port, const char* mac, const char* uuid,
                        bool need_broadcast_data) {
    CameraInfo info = EmptyCameraInfo();
    SetFieldText(info.IpAddress, ip);
    info.WebPort = port;
    SetFieldText(info.MacAddress, mac);
    SetFieldText(info.Uuid, uuid);
    SetFieldText(info.Name, "cached name");
    SetFieldText(info.Model, "cached model");
    CameraTableLock lock(*searcher);
    std::int32_t id = AddCamera(lock, &info, false);
    FindCamera(lock, id)->NeedUdpBroadcastData = need_broadcast_data ? 1 : 0;
    return id;
  }

  void Handle(const char* sender, const Bytes& datagram) {
    HandleBroadcastReply(sender, InReceiveBuffer(datagram), searcher);
  }

  // A copy of the record's Info and its flag; fails the test when it is gone.
  std::pair<CameraInfo, std::int32_t> Record(std::int32_t id) {
    // Copied under the table lock; a missing id returns an empty Info with flag -1.
    CameraTableLock lock(*searcher);
    MySearchResult* record = FindCamera(lock, id);
    EXPECT_NE(record, nullptr);
    return record ? std::pair(record->Info, record->NeedUdpBroadcastData.load())
                  : std::pair(EmptyCameraInfo(), -1);
  }

  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
};

TEST_F(BroadcastReplyTest, FillsEveryFlaggedRecordOfTheCameraOnce) {
  std::int32_t known = AddKnown("10.77.1.20", 80, kCameraMacText, kCameraUuid, true);
  // A lowercase MAC and another uuid, yet it is expected to be filled, so records are matched by
  // MAC without regard to case.
  std::int32_t same_mac = AddKnown("10.77.1.30", 80, "00:1b:2c:3d:4e:5f", "other-uuid", true);
  std::int32_t other_mac =
      AddKnown("10.77.1.40", 80, "00:1B:2C:3D:4E:60", "1419D68A-1DDF-11BF-A10F-001B2C3D4E60", true);
  host.ClearNotifications();

  DebugOutputOn debug_output;
  // With DebugOutputOn in scope, the handler writes one line to stderr for each record it fills;
  // the captured text checks both count and wording.
  testing::internal::CaptureStderr();
  Handle("10.77.1.20", SearchReply(AllItems()));
  std::string debug = testing::internal::GetCapturedStderr();

  std::vector<Notification> expected;
  // Records in table order, each with name, model, serial and version notifications; the other_mac
  // record adds none.
  for (std::int32_t id : {known, same_mac}) {
    for (CameraNotifyCode code : {CAMERA_NAME_CHANGED, CAMERA_MODEL_CHANGED, CAMERA_SERIAL_CHANGED,
                                  CAMERA_VERSION_CHANGED}) {
      expected.emplace_back(code, id);
    }
  }
  EXPECT_EQ(host.Notifications(), expected);
  EXPECT_EQ(debug,
            "~~[Rtp]10.77.1.20 : NeedUdpBroadcastData = 0\n"
            "~~[Rtp]10.77.1.20 : NeedUdpBroadcastData = 0\n");

  for (std::int32_t id : {known, same_mac}) {
    auto [info, flag] = Record(id);
    EXPECT_EQ(flag, 0);
    // The list shows the camera's address until its web interface answers.
    EXPECT_EQ(FieldText(info.Name), "10.77.1.20");
    EXPECT_EQ(FieldText(info.Model), "VC-2000");
    EXPECT_EQ(FieldText(info.SerialNumber), "SN0042");
    EXPECT_EQ(FieldText(info.FirmwareVersion), "1.2.3");
    EXPECT_EQ(info.DhcpEnable, 1);
    EXPECT_EQ(FieldText(info.NetIp), "192.168.1.20");
    EXPECT_EQ(FieldText(info.NetMask), "255.255.255.0");
    EXPECT_EQ(FieldText(info.Gateway), "192.168.1.1");
    EXPECT_EQ(FieldText(info.DnsIp1), "8.8.8.8");
    EXPECT_EQ(FieldText(info.DnsIp2), "8.8.4.4");
  }
  auto [untouched, untouched_flag] = Record(other_mac);
  EXPECT_EQ(untouched_flag, 1);
  EXPECT_EQ(FieldText(untouched.Name), "cached name");

  // The same reply heard on another interface finds nothing left to change.
  host.ClearNotifications();
  Handle("10.77.1.20", SearchReply(AllItems()));
  EXPECT_TRUE(host.Notifications().empty());
}

TEST_F(BroadcastReplyTest, UnflaggedCameraAtItsKnownAddressIsLeftAlone) {
  host.search_running = true;
  // Unflagged and at the sender's address. The memcmp below compares the whole Info byte for byte.
  std::int32_t id = AddKnown("10.77.1.20", 80, kCameraMacText, kCameraUuid, false);
  CameraInfo before = Record(id).first;
  host.ClearNotifications();
  Handle("10.77.1.20", SearchReply(AllItems()));
  EXPECT_TRUE(host.Notifications().empty());
  CameraInfo after = Record(id).first;
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(BroadcastReplyTest, NewCameraDuringASearchIsReportedWithPort80) {
  // No record has this MAC and a search is running, so the reply adds one at the sender's address
  // with port 80 and reports only CAMERA_ADDED.
  host.search_running = true;
  Handle("10.77.1.20", SearchReply(AllItems()));
  CameraTableLock lock(*searcher);
  ASSERT_EQ(searcher->m_cameras.size(), 1u);
  const MySearchResult& record = *searcher->m_cameras[0];
  EXPECT_EQ(host.Notifications(), (std::vector<Notification>{{CAMERA_ADDED, record.Id}}));
  EXPECT_EQ(FieldText(record.Info.IpAddress), "10.77.1.20");
  EXPECT_EQ(record.Info.WebPort, 80);
  EXPECT_EQ(FieldText(record.Info.MacAddress), kCameraMacText);
  EXPECT_EQ(FieldText(record.Info.Uuid), kCameraUuid);
  EXPECT_EQ(FieldText(record.Info.Model), "");  // details come from its worker
}

TEST_F(BroadcastReplyTest, CameraKnownAtAnotherAddressIsReplacedByAnUnflaggedRecord) {
  std::int32_t old_id = AddKnown("10.77.1.30", 8080, kCameraMacText, kCameraUuid, true);
  host.ClearNotifications();
  Handle("10.77.1.20", SearchReply(AllItems()));

  CameraTableLock lock(*searcher);
  ASSERT_EQ(searcher->m_cameras.size(), 1u);
  const MySearchResult& record = *searcher->m_cameras[0];
  EXPECT_EQ(host.Notifications(), (std::vector<Notification>{{CAMERA_REMOVED, old_id},
                                                             {CAMERA_ADDED, record.Id},
                                                             {CAMERA_NAME_CHANGED, record.Id}}));
  EXPECT_EQ(FieldText(record.Info.IpAddress), "10.77.1.20");
  EXPECT_EQ(record.Info.WebPort, 80);
  EXPECT_EQ(record.NeedUdpBroadcastData.load(), 0);
  EXPECT_EQ(FieldText(record.Info.Name), "cached name");
  EXPECT_EQ(FieldText(record.Info.Model), "cached model");
}

TEST_F(BroadcastReplyTest, CameraKnownAtItsAddressKeepsItsRecordAndWebPort) {
  host.search_running = true;
  // Same address but port 8080: the reply changes nothing, and the port is not reset to 80.
  std::int32_t id = AddKnown("10.77.1.20", 8080, kCameraMacText, kCameraUuid, false);
  host.ClearNotifications();
  Handle("10.77.1.20", SearchReply(AllItems()));
  EXPECT_TRUE(host.Notifications().empty());
  EXPECT_EQ(Record(id).first.WebPort, 8080);
}

TEST_F(BroadcastReplyTest, CamerasAtASharedAddressAreFilledFromEveryReplyOfTheirOwn) {
  // Two unflagged records share one address with different MACs; only the one matching the reply
  // is filled.
  std::int32_t camera = AddKnown("10.77.1.20", 80, kCameraMacText, kCameraUuid, false);
  std::int32_t neighbour = AddKnown("10.77.1.20", 80, "00:1B:2C:3D:4E:60",
                                    "1419D68A-1DDF-11BF-A10F-001B2C3D4E60", false);
  host.ClearNotifications();
  const std::vector<Notification> filled = {{CAMERA_NAME_CHANGED, camera},
                                            {CAMERA_MODEL_CHANGED, camera},
                                            {CAMERA_SERIAL_CHANGED, camera},
                                            {CAMERA_VERSION_CHANGED, camera}};
  // The second reply repeats all four notifications even though the values are already set, while
  // the neighbour keeps its cached model.
  for (int reply = 1; reply <= 2; ++reply) {
    SCOPED_TRACE("reply " + std::to_string(reply));
    host.ClearNotifications();
    Handle("10.77.1.20", SearchReply(AllItems()));
    EXPECT_EQ(host.Notifications(), filled);
    auto [info, flag] = Record(camera);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(FieldText(info.Name), "10.77.1.20");
    EXPECT_EQ(FieldText(info.SerialNumber), "SN0042");
    EXPECT_EQ(FieldText(info.NetIp), "192.168.1.20");
  }
  EXPECT_EQ(FieldText(Record(neighbour).first.Model), "cached model");
}

TEST_F(BroadcastReplyTest, DatagramsThatAreNotSearchRepliesToThisHostChangeNothing) {
  host.search_running = true;
  // At another address, so that a report would replace it.
  AddKnown("10.77.1.99", 80, kCameraMacText, kCameraUuid, true);
  Bytes wrong_identifier = SearchReply(AllItems());
  // Byte 9 is the last byte of the identifier.
  wrong_identifier[9] = 0x0E;
  // Addressed like a reply, to this host from the camera, but carrying the search request payload.
  Bytes search_request = BuildVendorPacket(kLocalMac, kCameraMac, kSearchRequestPayload);
  Bytes other_reply_type = SearchReply(AllItems());
  other_reply_type[26] = 0x02;
  struct Rejected {
    const char* name;
    Bytes datagram;
  };
  for (const Rejected& c : std::vector<Rejected>{
           {"wrong identifier", wrong_identifier},
           {"another host's hardware address",
            SearchReply(AllItems(), {0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCD})},
           {"broadcast target", SearchReply(AllItems(), kBroadcastTarget)},
           {"search request", search_request},
           {"other payload type", other_reply_type},
           {"identifier only", Bytes(kVendorProtocolId.begin(), kVendorProtocolId.end())},
       }) {
    SCOPED_TRACE(c.name);
    host.ClearNotifications();
    // A running search and a record at another address mean that any report would replace the
    // record, so its unchanged address and flag show that nothing was handled.
    Handle("10.77.1.20", c.datagram);
    EXPECT_TRUE(host.Notifications().empty());
    CameraTableLock lock(*searcher);
    ASSERT_EQ(searcher->m_cameras.size(), 1u);
    EXPECT_EQ(searcher->m_cameras[0]->NeedUdpBroadcastData.load(), 1);
    EXPECT_EQ(FieldText(searcher->m_cameras[0]->Info.IpAddress), "10.77.1.99");
  }
}

// The 24-byte header, addressed to the camera from this host, followed by a 33-byte payload: 57
// bytes.
TEST(SetNetworkMessage, IsThe57BytePacketToTheCamera) {
  std::optional<platform::HardwareAddress> target = ParseMacText(kCameraMacText);
  ASSERT_TRUE(target.has_value());
  auto payload = BuildSetNetworkPayload(false, "192.168.1.20", "255.255.255.0", "192.168.1.1",
                                        "8.8.8.8", "10.0.0.254");
  ASSERT_TRUE(payload.has_value());
  Bytes expected = {
      0x14, 0x19, 0xD6, 0x8A, 0x1D, 0xDF, 0x11, 0xBF, 0xA1, 0x0F,  // identifier
      0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F,                          // the camera
      0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC,                          // this host
      0x00, 0x21,                                                  // 33 bytes follow
      0x02, 0x02, 0x00,                                            // static settings
      0x02, 0x03, 192,  168,  1,    20,                            //
      0x02, 0x04, 255,  255,  255,  0,                             //
      0x02, 0x05, 192,  168,  1,    1,                             //
      0x02, 0x06, 8,    8,    8,    8,                             //
      0x02, 0x07, 10,   0,    0,    254,                           //
  };
  EXPECT_EQ(BuildVendorPacket(*target, kLocalMac, *payload), expected);

  auto dhcp = BuildSetNetworkPayload(true, "192.168.1.20", "255.255.255.0", "192.168.1.1",
                                     "8.8.8.8", "10.0.0.254");
  ASSERT_TRUE(dhcp.has_value());
  // Payload byte 2 is the DHCP flag, 0 above and 1 here; every byte after it is the same in both
  // payloads.
  EXPECT_EQ((*dhcp)[2], 1);
  EXPECT_TRUE(std::equal(dhcp->begin() + 3, dhcp->end(), payload->begin() + 3));
}

TEST(SetNetworkMessage, UnreadableTextsSendNothing) {
  // Single-digit groups and mixed case are accepted. The list below rejects a wrong group count, a
  // non-hex digit, an empty group, a three-digit group and dashes.
  EXPECT_EQ(ParseMacText("0:1b:2C:3D:4E:5f"),
            (platform::HardwareAddress{0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}));
  for (const char* mac : {"", "00:1B:2C:3D:4E", "00:1B:2C:3D:4E:5F:60", "00:1B:2C:3D:4E:5G",
                          "00:1B:2C:3D::5F", "001:B:2C:3D:4E:5F", "00-1B-2C-3D-4E-5F"}) {
    EXPECT_FALSE(ParseMacText(mac).has_value()) << mac;
  }
  // Any one bad address text rejects the whole payload: too few or too many parts, an octet over
  // 255, or letters.
  for (const char* address : {"", "192.168.1", "256.1.1.1", "1.2.3.4.5", "a.b.c.d"}) {
    EXPECT_FALSE(BuildSetNetworkPayload(false, "192.168.1.20", "255.255.255.0", address, "8.8.8.8",
                                        "8.8.4.4")
                     .has_value())
        << address;
  }

  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);  // no sockets: nothing goes out
  EXPECT_TRUE(SendSetNetwork(searcher, kCameraMacText, true, "0.0.0.0", "0.0.0.0", "0.0.0.0",
                             "0.0.0.0", "0.0.0.0"));
  // One camera's settings must never reach every camera.
  EXPECT_FALSE(SendSetNetwork(searcher, "FF:FF:FF:FF:FF:FF", false, "192.168.1.20", "255.255.255.0",
                              "192.168.1.1", "8.8.8.8", "8.8.4.4"));
  EXPECT_FALSE(SendSetNetwork(searcher, kCameraMacText, false, "192.168.1.20", "255.255.255.0",
                              "192.168.1.1", "8.8.8.8", ""));
  DestroySearcher(searcher);
}

}  // namespace
