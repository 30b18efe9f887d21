#include "controls/picture_decoder.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include "camera_web/picture_size.h"
#include "platform/thread_start.h"

PictureDecoder::PictureDecoder(Done done) : m_done(std::move(done)) {
  // Without a thread the preview stays empty; the program carries on.
  (void)platform::TryStartThread(m_thread, &PictureDecoder::Run, this);
}

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

bool PictureDecoder::Submit(Job job) {
  if (!m_thread.joinable()) {
    return false;
  }
  {
    std::lock_guard lock(m_mutex);
    m_next = std::move(job);
  }
  m_wake.notify_one();
  return true;
}

void PictureDecoder::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stop || m_next.has_value(); });
      if (m_stop) {
        return;
      }
      job = std::move(*m_next);
      m_next.reset();
    }
    std::unique_ptr<wxImage> frame = DecodePreviewFrame(*job.Bytes, job.Size);
    job.Bytes.reset();
    m_done(job.Number, std::move(frame));
  }
}

std::unique_ptr<wxImage> DecodePreviewFrame(const std::vector<std::uint8_t>& bytes, wxSize size) {
  std::optional<PictureSize> header = ReadPictureSize(bytes);
  if (!header || !IsPictureSizeAccepted(*header) || size.x <= 0 || size.y <= 0) {
    return nullptr;
  }
  wxLogNull quiet;  // undecodable bytes are expected (a broken picture), not an error to show
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage picture;
  // The handler of the format the header names, never a guess among all of them.
  wxBitmapType type =
      header->Format == PictureFormat::Jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG;
  if (!picture.LoadFile(stream, type) || !picture.IsOk()) {
    return nullptr;
  }
  return std::make_unique<wxImage>(picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
}
