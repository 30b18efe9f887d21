/*
 * Tests CameraRowIndex against a fake list that counts how often a row's Id is read. Appended rows
 * must be found without walking the list. After inserts, deletes and unreported reordering, Find
 * must locate each Id again or return -1.
 */
#include "app/camera_row_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The list's rows as the Ids they carry, and how often a row was read.
struct FakeList {
  std::vector<std::int32_t> Ids;
  int Reads = 0;

  CameraRowIndex Index() {
    return CameraRowIndex([this] { return static_cast<long>(Ids.size()); },
                          [this](long row) {
                            ++Reads;
                            // at() throws for a row past the end, so a stale row index that is
                            // read fails the test.
                            return Ids.at(static_cast<std::size_t>(row));
                          });
  }
  void Append(CameraRowIndex& index, std::int32_t id) {
    Ids.push_back(id);
    // The new row's index is the last one.
    index.Appended(id, static_cast<long>(Ids.size()) - 1);
  }
};

TEST(CameraRowIndex, AppendedRowsAreFoundWithoutWalkingTheList) {
  FakeList list;
  CameraRowIndex index = list.Index();
  for (std::int32_t id = 1; id <= 1000; ++id) {
    list.Append(index, id);
    ASSERT_EQ(index.Find(id), id - 1);
  }
  EXPECT_EQ(index.Find(1001), -1);
  // The 1001 look-ups, the miss included, use at most 1000 reads.
  EXPECT_LE(list.Reads, 1000) << "one check per look-up, no walk";
}

TEST(CameraRowIndex, RowsThatMovedAreFoundAgain) {
  FakeList list;
  CameraRowIndex index = list.Index();
  for (std::int32_t id : {10, 20, 30, 40}) {
    list.Append(index, id);
  }
  list.Ids.insert(list.Ids.begin(), 5);  // inserted before the others
  index.Moved();
  EXPECT_EQ(index.Find(5), 0);
  EXPECT_EQ(index.Find(40), 4);

  list.Ids.erase(list.Ids.begin() + 2);  // 20 deleted
  index.Moved();
  EXPECT_EQ(index.Find(20), -1);
  EXPECT_EQ(index.Find(30), 2);

  // The move is not reported, so Find must notice that the remembered row holds another Id.
  std::reverse(list.Ids.begin(), list.Ids.end());  // sorted, and not reported
  EXPECT_EQ(index.Find(40), 0) << "a row that no longer holds its camera is looked for again";
  EXPECT_EQ(index.Find(5), 3);

  // Every row is gone, so Find must return -1 without reading a row that no longer exists.
  list.Ids.clear();  // every row deleted, not reported
  EXPECT_EQ(index.Find(5), -1);
}

}  // namespace
