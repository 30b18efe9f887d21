/*
 * Maps camera Ids to list rows, filled on append and rebuilt in one pass from the count and Id
 * callbacks when marked stale or when a found row no longer carries its Id.
 */
#include "app/camera_row_index.h"

void CameraRowIndex::Appended(std::int32_t id, long row) {
  // Skipped while stale, since the next Find rebuilds every entry anyway.
  if (!m_stale) {
    m_rows[id] = row;
  }
}

long CameraRowIndex::Find(std::int32_t id) {
  if (m_stale) {
    Rebuild();
  }
  auto found = m_rows.find(id);
  if (found == m_rows.end()) {
    return -1;
  }
  // A row that moved without being reported is found by the rebuild.
  if (found->second >= m_count() || m_id(found->second) != id) {
    Rebuild();
    found = m_rows.find(id);
    return found == m_rows.end() ? -1 : found->second;
  }
  return found->second;
}

void CameraRowIndex::Rebuild() {
  m_rows.clear();
  const long count = m_count();
  for (long row = 0; row < count; ++row) {
    m_rows[m_id(row)] = row;
  }
  m_stale = false;
}
