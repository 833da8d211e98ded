/*
 * Turns a refused write into the user's alert. The path passes through shownText, and errno picks
 * one of five worded reasons. Any other cause falls back to the caller's clause, or to the
 * system's text for the cause when that clause is empty.
 */
#include "base/writeFailure.h"

#include <cerrno>
#include <cstring>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/shownText.h"

std::string orx::writeFailureMessage(const std::string& file, int cause,
                                     const std::string& reason) {
  const std::string path = shownText(file);
  switch (cause) {
    case ENOENT:
    case ENOTDIR:
      return formatMessage(_("Can't write to \"%s\": its folder does not exist."), path);
    case EACCES:
    case EPERM:
      return formatMessage(
          _("Can't write to \"%s\".\nMake sure you have permission to write to the file."), path);
    case ENOSPC:
    case EDQUOT:
      return formatMessage(_("Can't write to \"%s\": the disk is full."), path);
    case EROFS:
      return formatMessage(_("Can't write to \"%s\": the file system is read-only."), path);
    case EFBIG:
      return formatMessage(
          _("Can't write to \"%s\": the file would be larger than this system allows."), path);
    // A path that leads to a named pipe or device comes here with cause 0 and a reason, and its
    // clause is printed as it stands.
    default:
      return formatMessage(_("Can't write to \"%s\": %s."),
                           path, reason.empty() && cause != 0 ? std::strerror(cause) : reason);
  }
}
