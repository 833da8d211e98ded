#include "toolkit/OrxPreferences.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/i18n.h"
#include "base/replaceFile.h"
#include "base/writeFailure.h"
#include "toolkit/Dialogs.h"

namespace {

// The toolkit's names for a missing vendor or application.
const char* named(const char* name) { return name ? name : "unknown"; }

// Where the toolkit keeps the file of a root: $HOME/.fltk/ for the user's, else /etc/fltk/.
std::string rootFile(Fl_Preferences::Root root, const char* vendor, const char* application) {
  const char* home = root == Fl_Preferences::USER ? std::getenv("HOME") : nullptr;
  std::string folder = "/etc/fltk/";
  if (home) {
    folder = home;
    folder += !folder.empty() && folder.back() == '/' ? ".fltk/" : "/.fltk/";
  }
  return folder + named(vendor) + "/" + named(application) + ".prefs";
}

}  // namespace

OrxPreferences::OrxPreferences(Root root, const char* vendor, const char* application)
    : Fl_Preferences(root, vendor, application),
      file_(rootFile(root, vendor, application)),
      vendor_(named(vendor)),
      application_(named(application)) {}

OrxPreferences::OrxPreferences(const char* path, const char* vendor, const char* application)
    : Fl_Preferences(path, vendor, application),
      file_(application ? std::string(path) + "/" + application + ".prefs" : path),
      vendor_(named(vendor)),
      application_(named(application)) {}

// The base destructor frees the tree through rootNode, and writes it in place first when it
// changed: a tree still changed after save() is left to the process's end.
OrxPreferences::~OrxPreferences() {
  if (write_back) save();
  if (!write_back || node->dirty()) rootNode = nullptr;
}

bool OrxPreferences::text(std::string& bytes) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* memory = open_memstream(&data, &size);
  if (!memory) return false;
  std::fprintf(memory, "; FLTK preferences file format 1.0\n; vendor: %s\n; application: %s\n",
               vendor_.c_str(), application_.c_str());
  node->write(memory);  // the toolkit's own writer of the groups and entries
  bool written = !std::ferror(memory);
  written = std::fclose(memory) == 0 && written;
  if (written) bytes.assign(data, size);
  std::free(data);
  return written;
}

bool OrxPreferences::save() {
  if (!write_back) return false;
  if (!node->dirty() && !unsaved_) return true;
  orx::WriteRefusal refusal;
  std::string bytes;
  if (!text(bytes)) {
    refusal = {ENOMEM, std::strerror(ENOMEM)};
  } else {
    // The toolkit makes the folder when it is missing; so does this writer.
    std::error_code ignored;  // a folder that cannot be made fails the write below
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ignored);
    if (orx::replaceFile(file_, bytes, refusal)) {
      unsaved_ = false;
      return true;
    }
  }
  unsaved_ = true;
  orx::alert(orx::writeFailureMessage(file_, refusal) + "\n" +
             _("The settings were not stored; the file keeps those stored before."));
  return false;
}
