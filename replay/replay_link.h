// A replay as a web address: the page's address, then "#replay=" and the
// file gzip-compressed in base64url. The desktop writes such links and the
// page plays them; both read their limits here.
#pragma once

#include <cstddef>
#include <string_view>

#include "replay/replay_file.h"

namespace kobi {

inline constexpr std::string_view kReplayLinkMark = "#replay=";
// The longest link text after the mark: browsers keep addresses of about
// 2 MB, and a best time's replay needs a few KB.
inline constexpr size_t kLargestReplayLink = 2'000'000;
// A link's replay, uncompressed, is held to a replay file's limit, counted
// as it is uncompressed.
inline constexpr size_t kLargestLinkedReplay = kLargestReplayFile;

}  // namespace kobi
