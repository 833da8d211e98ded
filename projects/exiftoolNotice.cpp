/*
 * Shows a single alert when the spare exiftool failed to start: the failure text, then what is
 * lost without exiftool. An empty failure means nothing is shown.
 */
#include "projects/exiftoolNotice.h"

#include <string>

#include "base/ExiftoolRedirector.h"
#include "base/i18n.h"
#include "toolkit/Dialogs.h"

void orx::tellMissingExiftool() {
  const std::string failure = takeSpareExiftoolStartFailure();
  if (failure.empty()) return;
  alert(failure + "\n" +
        _("Without exiftool, the exposures cannot be determined from the images' Exif data, "
          "\"Create many\" cannot group the images by their capture time, and \"Copy "
          "metadata\" copies nothing into saved images. Kelvanta looks for exiftool on the "
          "program search path (PATH)."));
}
