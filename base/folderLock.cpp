#include "base/folderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace orx {

namespace {

// The lock files this process holds, by device and inode: a second descriptor of the same
// file would be refused by flock as another holder's.
struct Held {
  int descriptor;
  int holders;
};
using FileId = std::pair<unsigned long long, unsigned long long>;

std::mutex heldLock;
std::map<FileId, Held>& heldFiles() {
  static std::map<FileId, Held> files;
  return files;
}

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this == &other) return *this;
  std::swap(state_, other.state_);
  std::swap(device_, other.device_);
  std::swap(inode_, other.inode_);
  other.release();
  return *this;
}

FolderLock::State FolderLock::take(const std::string& folder) {
  release();
  if (folder.empty()) return state_;
  const std::string path = folder + "/" + folderLockName;
  // Never through a link, and a named pipe or a device opens without waiting; flock needs no
  // write permission, so a folder the user may only read is locked through a read-only open.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
  if (descriptor < 0 && (errno == EACCES || errno == EROFS))
    descriptor = ::open(path.c_str(), O_RDONLY | flags);
  if (descriptor < 0) return state_ = State::unavailable;
  struct stat info;
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return state_ = State::unavailable;
  }
  const FileId id{info.st_dev, info.st_ino};
  std::lock_guard<std::mutex> guard(heldLock);
  const auto held = heldFiles().find(id);
  if (held != heldFiles().end()) {
    ::close(descriptor);  // another description: closing it leaves the held one's lock
    ++held->second.holders;
  } else if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(descriptor);
    return state_ = busy ? State::elsewhere : State::unavailable;
  } else {
    heldFiles().emplace(id, Held{descriptor, 1});
  }
  device_ = id.first;
  inode_ = id.second;
  return state_ = State::held;
}

void FolderLock::release() {
  if (state_ == State::held) {
    std::lock_guard<std::mutex> guard(heldLock);
    const auto held = heldFiles().find({device_, inode_});
    if (held != heldFiles().end() && --held->second.holders == 0) {
      ::close(held->second.descriptor);
      heldFiles().erase(held);
    }
  }
  state_ = State::none;
}

}  // namespace orx
