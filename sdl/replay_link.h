// The link that plays a replay on the web page, made on the desktop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kobi {

// The link to the page at `site` (may be empty: the link is then just its
// "#replay=…" part) that plays the replay whose file holds `bytes`; the
// reason, for the player, when there can be none.
std::optional<std::string> ReplayLink(std::string_view bytes, std::string_view site, std::string& link);

// Base64url without padding, as links carry it.
std::string Base64Url(std::string_view bytes);

}  // namespace kobi
