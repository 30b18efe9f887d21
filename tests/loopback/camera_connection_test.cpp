// A camera connection sending piece by piece, against a fake camera on 127.0.0.1.
#include "camera_web/camera_connection.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_camera.h"

using namespace std::chrono_literals;

namespace {

TEST(CameraConnection, FullConnectionTakesPartOfASendAndThenNothingWithoutAnError) {
  // The camera reads the head and holds the body back: the connection fills up.
  FakeCamera camera(FakeCamera::BodyReading::AfterRelease);
  CameraConnection connection;
  connection.StartConnect("127.0.0.1", camera.Port());
  ASSERT_EQ(connection.WaitConnected(20s), WaitOutcome::Ready);
  ASSERT_EQ(connection.WaitWritable(20s), WaitOutcome::Ready);
  ASSERT_TRUE(connection.SendRequest("POST / HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n"));

  // Far more than the system buffers for one connection.
  const std::vector<std::uint8_t> body(64 * 1024 * 1024, 'b');
  int taken = connection.SendSome(body);
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, static_cast<int>(body.size()));
  int more = taken;
  for (int sends = 0; more > 0 && sends < 1000; ++sends) {
    more = connection.SendSome(body);
  }
  EXPECT_EQ(more, 0) << "a full connection is no error";
}

// The reachability check's connection carries nothing: it is reset, so that a
// thousand cameras checked every second leave no TIME_WAIT entries behind.
TEST(CameraConnection, AConnectionThatCarriedNothingIsResetOnClose) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  CameraConnection connection;
  connection.StartConnect("127.0.0.1", ntohs(address.sin_port));
  ASSERT_EQ(connection.WaitConnected(20s), WaitOutcome::Ready);
  int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  connection.ResetAndClose();
  char byte = 0;
  EXPECT_EQ(recv(accepted, &byte, 1, 0), -1);
  EXPECT_EQ(errno, ECONNRESET) << "a reset, not the closing handshake";
  close(accepted);
  close(listener);
}

}  // namespace
