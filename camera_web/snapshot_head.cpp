#include "camera_web/snapshot_head.h"

#include <algorithm>

#include "camera_web/camera_answer.h"

std::optional<SnapshotHead> ReadSnapshotHead(std::string_view received) {
  // A refused login or an error page is no picture: showing the last good one
  // on would pass an old picture off as the camera's view, and hide why.
  if (std::optional<int> status = AnswerStatusCode(received); status && *status >= 400) {
    return std::nullopt;
  }
  std::optional<AnswerHead> head = FindAnswerHead(received);
  if (!head || !head->ContentLength || *head->ContentLength == 0 ||
      *head->ContentLength > kMaxSnapshotBytes) {
    return std::nullopt;
  }
  std::size_t length = *head->ContentLength;
  std::string_view body = received.substr(head->BodyStart);
  return SnapshotHead{length, body.substr(0, std::min(body.size(), length))};
}
