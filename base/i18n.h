// Message catalogue access: every user-visible text passes through _().
#pragma once
#include <libintl.h>

#ifndef _
#define _(text) gettext(text)
#endif
#define N_(text) text

namespace orx {
inline constexpr const char* textDomain = "orxgui";
}  // namespace orx
