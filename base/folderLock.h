// One running program at a time works on a folder of projects: a lock on a hidden file in
// the folder (flock), which the system releases when the process ends, however it ends, and
// which no child program inherits. A folder is locked once per process: every lock of this
// process on it shares that one, so it stays held until the last of them is released. Any
// thread.
#pragma once
#include <string>
#include <utility>

namespace orx {

class FolderLock {
 public:
  enum class State {
    none,         // nothing taken yet, or released
    held,         // this process holds the folder
    elsewhere,    // another running program holds it
    unavailable,  // the lock file could not be made or locked here (a read-only folder
                  // without one, a file system without locks, a link or a folder under its
                  // name): nothing is held, and nothing keeps another program out
  };

  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(FolderLock&& other) noexcept { *this = std::move(other); }
  // Takes over what `other` held; what this one held is released after, so that a folder
  // both hold stays held throughout.
  FolderLock& operator=(FolderLock&& other) noexcept;

  // Releases what this lock held, then locks `folder`'s lock file, made when missing; the
  // folder must exist (an empty name takes nothing).
  State take(const std::string& folder);
  // The folder is free for this process once no lock of it holds it any more.
  void release();
  State state() const { return state_; }

 private:
  State state_ = State::none;
  unsigned long long device_ = 0, inode_ = 0;  // the lock file held
};

// The name of the lock file in a locked folder.
inline constexpr const char* folderLockName = ".orxlock";

}  // namespace orx
