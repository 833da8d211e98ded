// A root preferences object that writes its file as every file of the program is written,
// and that can be told not to write it at all. The toolkit's own writer opens the file in
// place, emptied first: a kill or a full disk while it writes leaves an empty or cut file.
// Here the whole file goes to a hidden temporary beside it, renamed over the file once it is
// complete. The launcher reads the user-interface language from the shared preferences file
// while the application may be running, and must never rewrite it; nor may a run of the
// application that could neither read the user's file nor set it aside. Group objects are plain
// Fl_Preferences made from this. GUI thread only.
#pragma once
#include <FL/Fl_Preferences.H>

#include <string>

class OrxPreferences : public Fl_Preferences {
public:
  OrxPreferences(Root root, const char* vendor, const char* application);
  OrxPreferences(const char* path, const char* vendor, const char* application);
  // With write_back set, saves the file as save() does when an entry changed, then frees the
  // tree; cleared, writes nothing and leaves the tree to the process's end. Never the
  // toolkit's writer.
  ~OrxPreferences() override;

  void disable_write_back() { write_back = false; }

  // The toolkit's writer, in place: not for this object.
  void flush() = delete;

  // When an entry changed since the last write, or that write failed: writes the whole tree
  // in the toolkit's file format (its reader takes it) to a temporary file beside the file,
  // flushed to the disk and renamed over the file (base/replaceFile.h). On failure the file
  // stays as it was, the user is told (toolkit/Dialogs.h) with the file's name and the
  // system's cause, and false is returned. With write_back cleared nothing is written or
  // told, and false is returned.
  bool save();

  // The file this object reads and writes, where the toolkit puts it.
  const std::string& file() const { return file_; }

  bool write_back = true;

private:
  // The whole file as the toolkit's writer writes it; the tree counts as unchanged after.
  // False when there was no memory for it.
  bool text(std::string& bytes);

  std::string file_, vendor_, application_;
  bool unsaved_ = false;  // the last write failed: the tree holds what the file lacks
};
