// A replay's link: gzip and base64url that any browser's DecompressionStream
// reads back to the file's bytes, and the limits the page holds links to.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "replay/replay_link.h"
#include "sdl/replay_link.h"

namespace kobi {
namespace {

// Collects six bits per character and gives out a byte as soon as eight are there. For "QQ", Q is
// 16: the group becomes 16 * 64 + 16 = 1040 with 12 bits, and 1040 >> 4 is 65, 'A'. The 4 bits
// left over are dropped.
std::string FromBase64Url(std::string_view text) {
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    const std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const size_t value = digits.find(c);
    EXPECT_NE(value, std::string_view::npos) << "not base64url: " << c;
    // Older bits run off the top of the unsigned group harmlessly, as they have already been given
    // out.
    group = group << 6 | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(group >> bits & 255);
    }
  }
  return bytes;
}

std::string Gunzip(const std::string& packed) {
  z_stream stream{};
  // 15 is the largest window; adding 16 makes zlib accept a gzip wrapper only.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buffer[4096];
  int result = Z_OK;
  // Each round unpacks up to 4096 bytes. Input that is cut short ends the loop with an error code
  // rather than Z_STREAM_END, and the check below then fails.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END);
  inflateEnd(&stream);
  return out;
}

TEST(ReplayLinkTest, TheLinkCarriesTheFileByteForByte) {
  std::ifstream in(std::filesystem::path(KOBI_SOURCE_DIR) / "tests" / "replays" / "won-easy.kobirec",
                   std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  // Every byte value, and lengths that leave each of the three remainders.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // The empty file is included because it too must give a link that unpacks.
  for (const std::string& bytes : {file.str(), all, all.substr(1), all.substr(2), std::string()}) {
    std::string link;
    ASSERT_EQ(ReplayLink(bytes, "https://example.org/kobi/", link), std::nullopt);
    const std::string start = "https://example.org/kobi/" + std::string(kReplayLinkMark);
    ASSERT_EQ(link.rfind(start, 0), 0u) << link.substr(0, 60);
    // The first '=' is the one that ends the mark. A later one would be reported by FromBase64Url
    // as a foreign character.
    EXPECT_EQ(link.find('='), start.size() - 1) << "no padding, no other '='";
    EXPECT_EQ(Gunzip(FromBase64Url(std::string_view(link).substr(start.size()))), bytes);
  }
  std::string link;
  ASSERT_EQ(ReplayLink(file.str(), "", link), std::nullopt);
  EXPECT_EQ(link.rfind(kReplayLinkMark, 0), 0u);
  // Base64 makes four characters of three bytes, so the compression has to save more than a
  // quarter.
  EXPECT_LT(link.size(), file.str().size()) << "a replay's link is shorter than its file";
}

TEST(ReplayLinkTest, AReplayTooLargeForALinkIsRefused) {
  // Random bytes do not compress: their link would pass the page's limit.
  std::string noise(kLargestReplayLink, '\0');
  // A fixed seed gives the same bytes on every run. The shift by 24 keeps the generator's top
  // byte, as its low bits repeat after short cycles.
  uint32_t state = 12345;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
  std::string link;
  const auto refused = ReplayLink(noise, "", link);
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("at most"), std::string::npos) << *refused;
  EXPECT_TRUE(link.empty());
}

}  // namespace
}  // namespace kobi
