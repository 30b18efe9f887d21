#include "discovery/retired_workers.h"

#include <utility>

void RetiredWorkers::Take(RetiredCameras records) {
  for (auto& record : records) {
    record->ThreadData->Stop.Set();  // all wind down at once, also while queued
  }
  m_waiting.Add(std::move(records));
}
