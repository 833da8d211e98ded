/*
 * Keeps a process-wide registry of images sorted by name, then width, then height, each entry
 * shared by reference count. get returns the entry registered under a name with its count raised.
 * Otherwise it reads the file's first 64 bytes and offers them to the format handlers in order
 * until one returns image data. release removes and deletes an entry when its count reaches 0. One
 * mutex guards the registry, the handler list and every count, but no handler runs while it is
 * held.
 */
#include "image/model/OrxSharedImage.h"

#include "image/model/ImageData.h"
#include "image/model/OrxException.h"
#include "base/i18n.h"
#include "base/regularFiles.h"
#include "pyramid/previewPyramid.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t growth = 32;  // slots added to a full registry or handler list
constexpr int headerLength = 64;    // bytes of the file that the handlers see

std::mutex registryLock;  // guards everything below and every entry's refCount
std::vector<OrxSharedImage*> registry;
std::vector<ImageFormatHandler> handlers;

template <class T>
void append(std::vector<T>& list, T item) {
  // Capacity grows by 32 slots at a time rather than by the vector's own factor, and
  // registryCapacity reports it.
  if (list.size() == list.capacity()) list.reserve(list.capacity() + growth);
  list.push_back(item);
}

bool inRegistryOrder(const OrxSharedImage* a, const OrxSharedImage* b) {
  const int byName = a->name.compare(b->name);
  if (byName != 0) return byName < 0;
  if (a->width != b->width) return a->width < b->width;
  return a->height < b->height;
}

void sortRegistry() { std::sort(registry.begin(), registry.end(), inRegistryOrder); }

OrxSharedImage* findLocked(const std::string& fileName) {
  // lower_bound finds the first entry with this name. This needs the registry sorted by name
  // first, so add and rename sort after every change.
  const auto at = std::lower_bound(
      registry.begin(), registry.end(), fileName,
      [](const OrxSharedImage* entry, const std::string& name) { return entry->name < name; });
  return at != registry.end() && (*at)->name == fileName ? *at : nullptr;
}

// The first bytes of the file, zero-filled past its end; false when it cannot be opened, and
// with the reason when it is no regular file: a named pipe or a device would keep the
// handlers waiting or reading for ever.
bool readHeader(const std::string& fileName, unsigned char (&header)[headerLength],
                std::string& refusal) {
  orx::FileRefusal kind;
  std::string why;
  const int fd = orx::openRegularFile(fileName, kind, why);
  // Only a path that is not a regular file yields a reason. Any other open failure leaves
  // `refusal` empty, and get then throws its generic message.
  if (kind == orx::FileRefusal::notAFile) {
    // On standard output, as the handlers give their refusals.
    std::printf("%s\n", why.c_str());
    std::fflush(stdout);
    refusal = why;
  }
  if (fd < 0) return false;
  for (std::size_t done = 0; done < sizeof header;) {
    const ssize_t n = ::read(fd, header + done, sizeof header - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a shorter file leaves the rest zero
    done += std::size_t(n);
  }
  ::close(fd);
  return true;
}

}  // namespace

OrxSharedImage::OrxSharedImage() {
  // The object's address as text names an entry made without a file, such as one from create.
  char address[2 * sizeof(void*) + 3];
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(this));
  name = address;
}

OrxSharedImage::~OrxSharedImage() {
  if (ownsData == 1) delete data;
}

OrxSharedImage* OrxSharedImage::create(int width, int height) {
  OrxSharedImage* entry = new OrxSharedImage;
  entry->data = new ImageData(width, height);
  entry->ownsData = 1;
  entry->width = width;
  entry->height = height;
  add(entry);
  return entry;
}

OrxSharedImage* OrxSharedImage::createEmpty() { return create(0, 0); }

OrxSharedImage* OrxSharedImage::get(const std::string& fileName) {
  return get(fileName, nullptr);
}

OrxSharedImage* OrxSharedImage::get(const std::string& fileName, ImageFormatHandler handler) {
  {
    std::lock_guard<std::mutex> lock(registryLock);
    if (OrxSharedImage* open = findLocked(fileName)) {
      ++open->refCount;
      return open;
    }
  }
  std::string refusal;
  // The file is loaded without the lock held, and the entry joins the registry only after a
  // handler has succeeded.
  OrxSharedImage* entry = new OrxSharedImage;
  entry->name = fileName;
  entry->reload(refusal, handler);
  if (!entry->data) {
    delete entry;
    // A refusal from the file check or from a handler reaches the user; otherwise a translated
    // generic text does.
    throw OrxException(refusal.empty() ? std::string(_("Error opening image file.")) : refusal);
  }
  add(entry);
  return entry;
}

OrxSharedImage* OrxSharedImage::find(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(registryLock);
  return findLocked(fileName);
}

void OrxSharedImage::add(OrxSharedImage* entry) {
  std::lock_guard<std::mutex> lock(registryLock);
  append(registry, entry);
  if (registry.size() > 1) sortRegistry();
}

OrxSharedImage* OrxSharedImage::addRef() {
  std::lock_guard<std::mutex> lock(registryLock);
  ++refCount;
  return this;
}

void OrxSharedImage::release() {
  {
    std::lock_guard<std::mutex> lock(registryLock);
    if (--refCount > 0) return;
    const auto at = std::find(registry.begin(), registry.end(), this);
    if (at != registry.end()) registry.erase(at);
    // Swapping with an empty vector gives back the registry's storage, which erase alone keeps.
    if (registry.empty()) std::vector<OrxSharedImage*>().swap(registry);
  }
  // Deleted outside the lock; the entry can no longer be found through the registry.
  delete this;
}

void OrxSharedImage::rename(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(registryLock);
  name = fileName;
  sortRegistry();
}

void OrxSharedImage::addHandler(ImageFormatHandler handler) {
  std::lock_guard<std::mutex> lock(registryLock);
  // Null and repeated handlers are ignored, and handlers are asked in the order they were added.
  if (handler && std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
    append(handlers, handler);
}

void OrxSharedImage::clearHandlers() {
  std::lock_guard<std::mutex> lock(registryLock);
  handlers.clear();
}

ImageFormatHandler OrxSharedImage::firstHandler() {
  std::lock_guard<std::mutex> lock(registryLock);
  return handlers.empty() ? nullptr : handlers.front();
}

int OrxSharedImage::registryCount() {
  std::lock_guard<std::mutex> lock(registryLock);
  return int(registry.size());
}

int OrxSharedImage::registryCapacity() {
  std::lock_guard<std::mutex> lock(registryLock);
  return int(registry.capacity());
}

void OrxSharedImage::reload(std::string& refusal, ImageFormatHandler only) {
  // This initializer supplies the zero fill past a short file's end that readHeader promises.
  unsigned char header[headerLength] = {};
  if (!readHeader(name, header, refusal)) return;
  std::vector<ImageFormatHandler> asked;
  if (only) {
    asked.push_back(only);
  } else {
    std::lock_guard<std::mutex> lock(registryLock);
    // A copy, so the handlers run without the lock and a concurrent addHandler or clearHandlers
    // cannot change the list being walked.
    asked = handlers;
  }
  ImageData* loaded = nullptr;
  for (ImageFormatHandler handler : asked)
    if ((loaded = handler(name.c_str(), header, headerLength, refusal))) break;
  if (!loaded) return;
  if (ownsData == 1) delete data;
  data = loaded;
  ownsData = 1;
  const auto base = orx::findBaseLevel(loaded->levels);
  // The size of the base level's window, or 0 x 0 when the loader placed no base level.
  width = base != loaded->levels.end() ? base->window.x : 0;
  height = base != loaded->levels.end() ? base->window.y : 0;
}
