#include "xlt/file_sink.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/host_files.h"

namespace xlt {
namespace {

// Room for the largest translation of a block that a stage asks for at once, beyond the
// block itself.
constexpr size_t kRoom = 1024 * 1024;
constexpr size_t kPage = 4096;
// Buffers in all: one filled here, one being written, one waiting to be.
constexpr size_t kBuffers = 3;

platform::BlockBuffer NewRoom() {
  platform::BlockBuffer buffer = platform::NewBlockBuffer(kRoom);
  if (!buffer) throw std::bad_alloc();
  return buffer;
}

}  // namespace

FileSink::FileSink(int fd) : fd_(fd), buffer_(NewRoom()) {}

// What was not flushed is dropped, as a buffer is: the run that leaves it has failed.
FileSink::~FileSink() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void FileSink::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kRoom - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    Commit(n);
    bytes.remove_prefix(n);
  }
}

char* FileSink::Room(size_t size) {
  if (size > kRoom - used_) HandOverPages();
  return size <= kRoom - used_ ? buffer_.get() + used_ : nullptr;
}

void FileSink::Commit(size_t size) {
  used_ += size;
  written_ += size;
  if (used_ >= kOutputBlock) HandOverPages();
}

void FileSink::Flush() {
  int error = WaitForWriter();
  if (error == 0) error = WriteAll(buffer_.get(), used_);
  used_ = 0;
  if (error != 0) throw OutputFailure{error};
}

void FileSink::HandOverPages() {
  const size_t pages = used_ >= kOutputBlock ? used_ / kOutputBlock * kOutputBlock : used_ & ~(kPage - 1);
  if (pages == 0) return;
  if (!writer_.joinable()) StartWriter();
  platform::BlockBuffer next;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return error_ != 0 || !free_.empty() || made_ < kBuffers; });
    if (error_ != 0) throw OutputFailure{error_};
    if (!free_.empty()) {
      next = std::move(free_.back());
      free_.pop_back();
    }
  }
  if (!next) {
    next = NewRoom();
    ++made_;
  }
  std::memcpy(next.get(), buffer_.get() + pages, used_ - pages);
  used_ -= pages;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({std::move(buffer_), pages});
  }
  changed_.notify_all();
  buffer_ = std::move(next);
}

int FileSink::WriteAll(const char* bytes, size_t size) const {
  while (size > 0) {
    const ssize_t n = platform::WriteBuffer(fd_, bytes, size);
    if (n == -EINTR) continue;
    if (n <= 0) return n < 0 ? static_cast<int>(-n) : ENOSPC;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void FileSink::StartWriter() {
  // The signals that stop or interrupt the run are the main thread's to take; the writer
  // keeps only those its own writes raise (SIGPIPE ends the run as it would end cat).
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  for (const int own : {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&all, own);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  writer_ = std::thread([this] { WriterLoop(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void FileSink::WriterLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Filled filled = std::move(queue_.front());
    queue_.erase(queue_.begin());
    writing_ = true;
    const bool failed = error_ != 0;
    lock.unlock();
    // After a failure the rest is only given back: the run stops at its next hand-over.
    const int error = failed ? 0 : WriteAll(filled.buffer.get(), filled.size);
    lock.lock();
    writing_ = false;
    if (error != 0) error_ = error;
    free_.push_back(std::move(filled.buffer));
    changed_.notify_all();
  }
}

int FileSink::WaitForWriter() {
  if (!writer_.joinable()) return 0;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  return error_;
}

}  // namespace xlt
