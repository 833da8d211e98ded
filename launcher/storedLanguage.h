// The message language the user chose in the Preferences, as the launcher reads it before it
// starts orxgui. The preferences file is only read, never written nor moved.
#pragma once

namespace orx {

// The stored "Language" choice of the user's preferences file: 0 none, 1 German, 2 English,
// 3 Italian; 0 when the file, its group or its key is missing. A file that
// preferencesFileIsSound refuses (one this process may not read, or one cut short, among
// them) counts as missing and is left where it is: orxgui, which starts with the default
// preferences then, sets it aside and tells the user.
int storedLanguage();

}  // namespace orx
