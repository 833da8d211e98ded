#include "toolkit/OrxPreferences.h"

OrxPreferences::OrxPreferences(Root root, const char* vendor, const char* application)
    : Fl_Preferences(root, vendor, application) {}

OrxPreferences::OrxPreferences(const char* path, const char* vendor, const char* application)
    : Fl_Preferences(path, vendor, application) {}

// The base destructor writes and frees through rootNode; without it nothing is written.
OrxPreferences::~OrxPreferences() {
  if (!write_back) rootNode = nullptr;
}
