/*
 * Tests the exact bytes of the HTTP requests sent to a camera. Each GET carries a request line, a
 * Host line with the endpoint's port field, Basic authorization from Base64 of "user:password",
 * and a blank line. The firmware upload formats only its header block: the multipart content type
 * and the Content-Length it is given. The file also tests the Base64 encoder and how an endpoint
 * turns its port field into a TCP port.
 */
#include "camera_web/camera_request.h"

#include <string>

#include <gtest/gtest.h>

#include "camera_web/http_credential.h"

namespace {

const HttpCredential kAdmin{"admin", "admin"};  // "admin:admin" is YWRtaW46YWRtaW4=

TEST(CameraRequests, InformationQuery) {
  // The target is the path, "?" and the query. The GET requests spell the header "HOST" in
  // capitals.
  EXPECT_EQ(FormatInfoQueryRequest({"192.168.1.20", 80}, "/vb.htm", "getserialnum", kAdmin),
            "GET /vb.htm?getserialnum HTTP/1.1\r\n"
            "HOST: 192.168.1.20:80\r\n"
            "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
            "\r\n");
}

TEST(CameraRequests, Snapshot) {
  EXPECT_EQ(FormatSnapshotRequest({"10.0.0.7", 8080}, kAdmin),
            "GET /cgi-bin/get_snapshot.cgi HTTP/1.1\r\n"
            "HOST: 10.0.0.7:8080\r\n"
            "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
            "\r\n");
}

TEST(CameraRequests, NetworkSettingsQueryGoesOutAsItIs) {
  EXPECT_EQ(FormatNetworkSettingsRequest(
                {"10.0.0.7", 80}, "dhcpenable=0&netip=10.0.0.8&netmask=255.255.255.0", kAdmin),
            "GET /cgi-bin/set_ipaddr.cgi?dhcpenable=0&netip=10.0.0.8&netmask=255.255.255.0 "
            "HTTP/1.1\r\n"
            "HOST: 10.0.0.7:80\r\n"
            "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
            "\r\n");
}

// Content-Length is the number passed in. This upload header spells it "Host", unlike the GETs.
TEST(CameraRequests, FirmwareUploadHeader) {
  EXPECT_EQ(FormatFirmwareUploadRequest({"10.0.0.7", 80}, 4194304, kAdmin),
            "POST /cgi-bin/set_firmware.cgi HTTP/1.1\r\n"
            "Host: 10.0.0.7:80\r\n"
            "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
            "Content-Type: multipart/form-data; "
            "boundary=---------------------------7dc2e13607f2\r\n"
            "Content-Length: 4194304\r\n"
            "\r\n");
}

TEST(CameraRequests, HostLineShowsTheWholePortFieldWhileTheConnectionUsesItsLowBits) {
  // 0x10050 is 65616, and its low 16 bits are 0x0050, which is 80.
  CameraEndpoint high{"10.0.0.7", 0x10050};
  EXPECT_EQ(high.TcpPort(), 80);
  EXPECT_NE(FormatSnapshotRequest(high, kAdmin).find("HOST: 10.0.0.7:65616\r\n"),
            std::string::npos);

  CameraEndpoint negative{"10.0.0.7", -1};
  // -1 keeps its low 16 bits, 65535, as the TCP port. The Host line prints the same bits as an
  // unsigned 32-bit number, 4294967295.
  EXPECT_EQ(negative.TcpPort(), 65535);
  EXPECT_NE(FormatSnapshotRequest(negative, kAdmin).find("HOST: 10.0.0.7:4294967295\r\n"),
            std::string::npos);
}

TEST(BasicAuthorization, EmptyPasswordKeepsTheColon) {
  // "user:" and "admin:"
  EXPECT_EQ(BasicAuthorization({"user", ""}), "dXNlcjo=");
  EXPECT_NE(FormatInfoQueryRequest({"10.0.0.7", 80}, "/vb.htm", "getserialnum", {"admin", ""})
                .find("\r\nAuthorization: Basic YWRtaW46\r\n"),
            std::string::npos);
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(EncodeBase64(plain), encoded) << plain;
  }
  // Every bit of the last alphabet entries, and bytes above 127.
  EXPECT_EQ(EncodeBase64("\xfb\xff\xbf"), "+/+/");
}

}  // namespace
