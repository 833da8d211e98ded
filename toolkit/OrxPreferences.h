// A root preferences object that can be told not to write its file back. The launcher reads
// the user-interface language from the shared preferences file while the application may be
// running, and must never rewrite it. Group objects are plain Fl_Preferences made from this.
#pragma once
#include <FL/Fl_Preferences.H>

class OrxPreferences : public Fl_Preferences {
 public:
  OrxPreferences(Root root, const char* vendor, const char* application);
  OrxPreferences(const char* path, const char* vendor, const char* application);
  // With write_back set, writes the file when an entry changed and frees the tree (the
  // toolkit's behaviour); cleared, writes nothing and leaves the tree to the process's end.
  ~OrxPreferences() override;

  void disable_write_back() { write_back = false; }

  bool write_back = true;
};
