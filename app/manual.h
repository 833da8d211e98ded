// The user manual: one chapter opened at an anchor in the user's browser, from the project
// site or from a folder on disk. A small frameset page, written into the preferences folder,
// holds the chapter's navigation page on the left and its content page on the right.
#pragma once
#include <string>

namespace orx {

// The project's web site, home of the online manual and of the FAQ; ends in "/".
inline constexpr const char* productSite = "https://kelvanta.org/";
// The manual version in the manual's folder names.
inline constexpr const char* manualVersion = "2.7";

// "deu" or "ita" when the message catalogue translates "META_language" to exactly "german"
// or "italian", else "eng".
std::string manualLanguage();

// The address of one language's manual, ending in "/". Online: the site's manual. Offline:
// a "file://" address of `folder` made absolute and percent-encoded byte by byte (so that
// blanks, '#', '%', '"' and non-ASCII names survive); an empty `folder` stands for the
// manual installed in the data folder.
std::string manualBase(bool online, const std::string& folder, const std::string& language);

// The frameset page (UTF-8) of `chapter` ("index", "ii", ...) at `anchor` (may be empty) in
// the manual at `base`, titled with `title`.
std::string manualPage(const std::string& base, const std::string& chapter,
                       const std::string& anchor, const std::string& title);

// Has xdg-open show `target` (a file or a web address) without waiting for it. False, with
// `message` naming the reason, when xdg-open cannot be started. When it starts but ends
// with a failure, an alert on the GUI thread gives `failed` and, on the next line,
// xdg-open's reason (the last line it printed); a success, or an xdg-open still running,
// says nothing. GUI thread only; the toolkit's lock must have been taken once (Fl::lock).
bool showInBrowser(const std::string& target, const std::string& failed, std::string& message);

// Writes `page` as "openManualURL.htm" in the preferences folder (through a temporary file
// renamed into place, so that no browser reads half a page or an older one) and has
// xdg-open show it (showInBrowser). False, with `message` saying what failed, when the page
// cannot be written or xdg-open cannot be started; nothing is opened then.
bool showManualPage(const std::string& page, std::string& message);

}  // namespace orx
