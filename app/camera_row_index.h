#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

// Which row of the camera list shows which camera. Every notification names
// its camera by Id; walking the rows for it made filling a list of a thousand
// cameras take time in the square of the rows. Rows appended keep the index;
// rows inserted before others, deleted or sorted make it stale, and the next
// look-up rebuilds it from the list in one pass.
class CameraRowIndex {
 public:
  // The list's rows and the Id each carries.
  using RowCount = std::function<long()>;
  using RowId = std::function<std::int32_t(long)>;

  CameraRowIndex(RowCount count, RowId id) : m_count(std::move(count)), m_id(std::move(id)) {}

  // The camera id now has the list's last row.
  void Appended(std::int32_t id, long row);
  // Rows moved: inserted before others, deleted or sorted.
  void Moved() { m_stale = true; }
  // The row of the camera id, or -1.
  long Find(std::int32_t id);

 private:
  void Rebuild();

  RowCount m_count;
  RowId m_id;
  std::unordered_map<std::int32_t, long> m_rows;
  bool m_stale = false;
};
