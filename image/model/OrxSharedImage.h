// The process-wide registry of open images: one reference-counted entry per opened file,
// sorted by name, so that opening a file twice shares one image. Files are read by the
// installed format handlers.
#pragma once
#include <string>

class ImageData;

// A format handler: given the file name (UTF-8) and the file's first `headerLength` (64) bytes,
// zero-filled past the end of a shorter file, it returns a new image that the caller owns, or
// null when it does not take the file. Handlers never throw; a handler that refuses a file for
// a reason the user must see returns null with the reason in `refusal`.
using ImageFormatHandler = ImageData* (*)(const char* fileName, const unsigned char* header,
                                          int headerLength, std::string& refusal);

// Threads: the registry, the reference counts and the handler list are guarded by one lock, so
// handles may be made, copied and released on any thread. A file is read without the lock held
// (its loader keeps the event loop running meanwhile), so two threads opening the same new file
// at once may register it twice; either entry serves.
class OrxSharedImage {
 public:
  // An unregistered entry named by its own address in hexadecimal, refCount 1, without data.
  OrxSharedImage();
  OrxSharedImage(const OrxSharedImage&) = delete;
  OrxSharedImage& operator=(const OrxSharedImage&) = delete;
  // Deletes `data` when the entry owns it.
  virtual ~OrxSharedImage();

  // A registered, unnamed entry owning a new ImageData(width, height); refCount 1.
  static OrxSharedImage* create(int width, int height);
  static OrxSharedImage* createEmpty();  // create(0, 0)
  // The registered entry of `fileName` with one more reference, or a new one read by the
  // handlers. Raises OrxException with the last refusal a handler gave, or "Error opening image
  // file." when no handler gave one, when the file cannot be opened or no handler takes it; nothing is
  // registered then. Never returns null.
  static OrxSharedImage* get(const std::string& fileName);
  // The same, a new entry read by `handler` alone (the installed handlers when null): a
  // caller that knows the file's loader names it instead of swapping the process-wide list.
  static OrxSharedImage* get(const std::string& fileName, ImageFormatHandler handler);
  // A registered entry of that name (compared byte by byte), or null. Adds no reference.
  static OrxSharedImage* find(const std::string& fileName);
  // Registers `entry`, keeping the registry sorted by name, then width, then height.
  static void add(OrxSharedImage* entry);

  OrxSharedImage* addRef();
  // Drops one reference; the last one unregisters and deletes the entry.
  void release();
  // Gives the entry a new name, such as the source photograph of an image read from a cache.
  void rename(const std::string& fileName);

  // Handlers are asked in the order they were added; a null or repeated handler is ignored.
  static void addHandler(ImageFormatHandler handler);
  static void clearHandlers();
  static ImageFormatHandler firstHandler();  // null when there is none

  // The registry's size and allocated slots (grown 32 at a time, freed when it empties).
  static int registryCount();
  static int registryCapacity();

  std::string name;
  int refCount = 1;
  ImageData* data = nullptr;  // null only while the entry is being loaded
  int width = 0;              // the base window's size for a loaded entry, else as created
  int height = 0;
  int ownsData = 0;           // 1: `data` is deleted with the entry

 private:
  // Reads the file through the handlers; leaves `data` as it is when none takes it, with
  // the last reason a handler gave in `refusal`.
  void reload(std::string& refusal, ImageFormatHandler only = nullptr);
};
