#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Decodes the preview's pictures on a thread of its own, so that neither the
// window's thread nor the snapshot worker waits for a decoder. Only the newest
// picture counts: one handed over while another waits replaces it.
class PictureDecoder {
 public:
  struct Job {
    std::shared_ptr<const std::vector<std::uint8_t>> Bytes;  // the encoded picture
    wxSize Size;               // the frame is stretched to exactly this size
    std::uint64_t Number = 0;  // handed back with the result
  };
  // Called on the decoder's thread after each job, with the frame or with none
  // when the picture was refused or could not be decoded. The frame belongs to
  // the callee; the call must not wait for the window's thread.
  using Done = std::function<void(std::uint64_t number, std::unique_ptr<wxImage> frame)>;

  explicit PictureDecoder(Done done);
  // Waits for a decode in progress to end.
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Queues the job in place of any that waits. False when the decoder's thread
  // could not be started: nothing will be decoded. Any thread.
  bool Submit(Job job);

 private:
  void Run();

  Done m_done;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<Job> m_next;  // guarded by m_mutex
  bool m_stop = false;        // guarded by m_mutex
  std::thread m_thread;
};

// The frame the preview draws for an encoded picture: only a JPEG or PNG whose
// header announces no side above the limit is decoded, then stretched to size
// (aspect ratio not kept) with high-quality scaling. None for anything else.
std::unique_ptr<wxImage> DecodePreviewFrame(const std::vector<std::uint8_t>& bytes, wxSize size);
