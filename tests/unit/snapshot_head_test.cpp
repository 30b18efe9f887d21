/*
 * Runs ReadSnapshotHead over a table of received byte strings, each the start of an HTTP response
 * to a snapshot request. It checks that the result is either nothing or the Content-Length value
 * together with the body bytes already received. The cases expect a length only from a header
 * block closed by a blank line, and only for a 200 status or no status line. The length must lie
 * between 1 and 33554432 (2^25).
 */
#include "camera_web/snapshot_head.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// One case: the bytes received so far, the length expected from them, and the body bytes expected
// to come back with the head.
struct HeadCase {
  const char* name;
  std::string received;
  std::optional<std::size_t> length;  // nothing: the fetch fails
  std::string body_start;
};

// Lets gtest name a case by its name when it prints the parameter, instead of dumping bytes that
// may hold NULs.
void PrintTo(const HeadCase& c, std::ostream* out) {
  *out << c.name;
}

class SnapshotHeadRule : public testing::TestWithParam<HeadCase> {};

TEST_P(SnapshotHeadRule, TakesTheLengthFromTheWholeHeaderOnly) {
  const HeadCase& c = GetParam();
  // The read lives in a buffer of exactly its size, so a read past it would show.
  auto bytes = std::make_unique<char[]>(c.received.size());
  c.received.copy(bytes.get(), c.received.size());
  std::optional<SnapshotHead> head =
      ReadSnapshotHead(std::string_view(bytes.get(), c.received.size()));
  // Fatal and checked first, so a head that appears where none is expected stops the test before
  // the missing expected length is dereferenced.
  ASSERT_EQ(head.has_value(), c.length.has_value());
  if (head) {
    EXPECT_EQ(head->BodyLength, *c.length);
    EXPECT_EQ(head->BodyStart, c.body_start);
  }
}

// Status line of an accepted response; each case appends its headers and body after it.
const std::string kOk = "HTTP/1.1 200 OK\r\n";

// For example, BytesPastTheBodyAreNotTaken declares 2 bytes and receives HELLO, so BodyStart is
// cut to "HE". NulsInTheBody builds its strings with explicit lengths so the zero bytes stay in
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotHeadRule,
    testing::Values(
        HeadCase{"HeaderAlone", kOk + "Content-Length: 5\r\n\r\n", 5, ""},
        HeadCase{"BodyPartWithIt", kOk + "Content-Length: 5\r\n\r\nHE", 5, "HE"},
        HeadCase{"BytesPastTheBodyAreNotTaken", kOk + "Content-Length: 2\r\n\r\nHELLO", 2, "HE"},
        HeadCase{"NulsInTheBody", kOk + "Content-Length: 3\r\n\r\n" + std::string("\0\xff\0", 3), 3,
                 std::string("\0\xff\0", 3)},
        HeadCase{"Largest", kOk + "Content-Length: 33554432\r\n\r\n", 33554432, ""},
        HeadCase{"TooLarge", kOk + "Content-Length: 33554433\r\n\r\n", std::nullopt, ""},
        HeadCase{"Zero", kOk + "Content-Length: 0\r\n\r\n", std::nullopt, ""},
        HeadCase{"HeaderNotEnded", kOk + "Content-Length: 5\r\n", std::nullopt, ""},
        HeadCase{"LengthInTheBody", kOk + "\r\nContent-Length: 3\r\n\r\nabc", std::nullopt, ""},
        // The camera refused the login, or sent an error page: no picture.
        HeadCase{"Unauthorized",
                 "HTTP/1.1 401 Unauthorized\r\nContent-Length: 18\r\n\r\n401 Unauthorized\r\n",
                 std::nullopt, ""},
        HeadCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 6\r\n\r\n<html>",
                 std::nullopt, ""},
        HeadCase{"ServerError", "HTTP/1.0 500 Oops\r\nContent-Length: 1\r\n\r\nx", std::nullopt,
                 ""},
        HeadCase{"NoStatusLineStillCounts", "Content-Length: 2\r\n\r\nHE", 2, "HE"}),
    [](const testing::TestParamInfo<HeadCase>& c) { return c.param.name; });

}  // namespace
