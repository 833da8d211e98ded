#include "app/manual.h"

#include <FL/Fl.H>

#include <cstring>
#include <memory>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "base/detachedProcess.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "base/replaceFile.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/postToGuiThread.h"

namespace orx {

namespace {

// Keeps the bytes a URL path may hold as they are and writes every other one as %XX.
std::string percentEncodedPath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : path) {
    // Keeps letters, digits, "-", ".", "_", "~" and "/". A space becomes "%20".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || std::strchr("-._~/", c);
    // std::strchr also matches the string's terminating zero, so a zero byte would count as plain
    // without this check.
    if (plain && c != 0) {
      encoded += char(c);
    } else {
      encoded += '%';
      // Writes the high four bits first, then the low four.
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return encoded;
}

// xdg-open gives its verdict last, after a line for each browser it tried.
std::string lastLine(const std::string& text) {
  const std::size_t newline = text.rfind('\n');
  // Text with no newline is returned whole, and text ending in a newline gives an empty string.
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

void alertOnGuiThread(void* text) {
  // Takes ownership of the string allocated in showInBrowser and frees it after the alert closes.
  const std::unique_ptr<std::string> owned(static_cast<std::string*>(text));
  alert(*owned);
}

}  // namespace

bool showInBrowser(const std::string& target, const std::string& failed, std::string& message) {
  // Copies `failed` into the callback so that it does not depend on the caller's string.
  const auto onFailure = [failed](const std::string& reason) {
    auto* text = new std::string(failed + "\n" + lastLine(reason));
    // If posting fails, the string is freed here, because alertOnGuiThread will never own it.
    if (!postToGuiThread(alertOnGuiThread, text)) delete text;
  };
  // Returns whether xdg-open started. If it did not, `message` holds the reason.
  return startWatched({"xdg-open", target}, onFailure, message);
}

std::string manualLanguage() {
  // The translators' value for this marker picks the manual; any other value gives English.
  const std::string language = _("META_language");
  if (language == "german") return "deu";
  if (language == "italian") return "ita";
  return "eng";
}

std::string manualBase(bool online, const std::string& folder, const std::string& language) {
  const std::string tail = language + "/manual/kelvanta_" + manualVersion + "/";
  if (online) return std::string(productSite) + "manual/" + tail;
  // An empty folder selects the manual installed with the program's data.
  std::string root = folder.empty() ? dataDirectory() + "/manual" : absolutePath(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return "file://" + percentEncodedPath(root) + "/" + tail;
}

std::string manualPage(const std::string& base, const std::string& chapter,
                       const std::string& anchor, const std::string& title) {
  // `base` must end in "/", as manualBase's results do, because page names are appended to it
  // directly.
  return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
         "\"http://www.w3.org/TR/html4/frameset.dtd\">\n"
         "<html>\n"
         "<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
         "<title>" + title + "</title>\n"
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + base + "media/kelvanta_mod.css\">\n"
         "<link rel=\"icon\" href=\"" + productSite + "favicon.ico\">\n"
         "</head>\n"
         "<frameset cols=\"25%,*\">\n"
         "<frame src=\"" + base + "left_tutorial_" + chapter + ".htm\" name=\"Navigation\" "
         "scrolling=\"yes\" marginwidth=\"20\" marginheight=\"20\">\n"
         "<frame src=\"" + base + "right_tutorial_" + chapter + ".htm#" + anchor + "\" "
         "name=\"Content\" marginwidth=\"20\" marginheight=\"20\">\n"
         "<noframes><body></body></noframes>\n"
         "</frameset>\n"
         "</html>\n";
}

bool showManualPage(const std::string& page, std::string& message) {
  // Every request overwrites the same file.
  const std::string path = preferencesDirectory() + "/openManualURL.htm";
  if (!orx::replaceFile(path, page, message)) {
    message = _("The manual cannot be shown: its page could not be written.") + ("\n" + message);
    return false;
  }
  std::string why;
  if (!showInBrowser(path, _("The manual cannot be shown: the program that opens web pages "
                             "failed."),
                     why)) {
    // This message covers only a failure to start; a later failure of xdg-open arrives as the
    // alert built in showInBrowser.
    message = _("The manual cannot be shown: the program that opens web pages did not start.") +
              ("\n" + why);
    return false;
  }
  return true;
}

}  // namespace orx

void OrxApplication::openManual(const std::string& chapter, const std::string& anchor) {
  // The manual's location comes from the current state of the preferences window's widgets.
  const OrxPreferencesWindow& settings = *parameters->preferencesWindow;
  const std::string base =
      orx::manualBase(settings.onlineManualCheck->value() != 0,
                      settings.offlineManualOutput->value(), orx::manualLanguage());
  const std::string title = std::string(_("Manual")) + " " + productName + " " + orx::manualVersion;
  std::string message;
  if (!orx::showManualPage(orx::manualPage(base, chapter, anchor, title), message))
    orx::alert(message);
}
