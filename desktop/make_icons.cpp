// Draws the desktop icon from the title picture: puts cat7.kbi on the
// screen as the title does, under the default palette, and writes the cat's
// head as square RGBA PNGs, one per size. The small sizes (16, 24 and 32)
// are the head drawn pixel by pixel for each size (platform/cat_icon.cpp),
// which the window shows too; the picture scaled down that far is a blur.
//
// Screen pixels are taller than wide (640 x 350 shown at 4:3), so the head
// is cut from the screen as a rectangle that is square on a 4:3 display and
// resampled by area, which keeps the cat's proportions and smooths its edges
// at small sizes. The night sky around the head (the black that reaches the
// edge of the cut, and the stars) is left transparent.
//
// Usage: kobi_make_icons <cat7.kbi> <output directory> <icon name> <size>...
// writes <output directory>/<size>x<size>/apps/<icon name>.png for each size.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/picture_file.h"
#include "platform/cat_icon.h"

namespace {

// Where the title puts the picture, and its buffer.
constexpr int kTitleX = 150;
constexpr int kTitleY = 1;
constexpr int kTitlePictureBytes = 56676;

// The head from the ear tips to the collar, with a little sky around it:
// 225 screen columns by 164 rows, which is 225 x 225 on a 4:3 display.
constexpr int kHeadLeft = 163;
constexpr int kHeadTop = 8;
constexpr int kHeadColumns = 225;
constexpr int kHeadRows = 164;

// Specks of sky colour smaller than this are stars, not part of the cat.
constexpr int kLargestStar = 40;

constexpr int kSky = 0;  // attribute of the night sky

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // colour premultiplied by alpha
};

// The head as colours, transparent where the sky shows.
class Head {
 public:
  explicit Head(const kobi::Display& display) : pixels_(kHeadColumns * kHeadRows) {
    std::vector<int> attributes(pixels_.size());
    for (int y = 0; y < kHeadRows; ++y)
      for (int x = 0; x < kHeadColumns; ++x)
        attributes[y * kHeadColumns + x] =
            display.Attribute(display.VisiblePage(), kHeadLeft + x, kHeadTop + y);

    std::vector<bool> clear = SkyReachingTheEdge(attributes);
    RemoveStars(attributes, clear);

    const auto& palette = display.Palette();
    for (size_t i = 0; i < pixels_.size(); ++i) {
      if (clear[i]) continue;
      uint32_t rgb = kobi::ColourToRgb(palette[attributes[i]]);
      pixels_[i] = {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
    }
  }

  // The head scaled to size x size, each output pixel the mean of the screen
  // area it covers.
  std::vector<uint8_t> Scaled(int size) const {
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
    const double step_x = static_cast<double>(kHeadColumns) / size;
    const double step_y = static_cast<double>(kHeadRows) / size;
    for (int oy = 0; oy < size; ++oy) {
      for (int ox = 0; ox < size; ++ox) {
        Rgba sum = Area(ox * step_x, oy * step_y, (ox + 1) * step_x, (oy + 1) * step_y);
        const double area = step_x * step_y;
        uint8_t* px = &out[(static_cast<size_t>(oy) * size + ox) * 4];
        const double alpha = sum.a / area;
        if (alpha > 0) {
          px[0] = ToByte(sum.r / sum.a);
          px[1] = ToByte(sum.g / sum.a);
          px[2] = ToByte(sum.b / sum.a);
        }
        px[3] = ToByte(alpha);
      }
    }
    return out;
  }

 private:
  static uint8_t ToByte(double value) {
    return static_cast<uint8_t>(std::clamp(value * 255.0 + 0.5, 0.0, 255.0));
  }

  // The sky pixels joined to the edge of the cut: the cat's own black
  // (pupils, mouth, stripes inside its outline) stays.
  static std::vector<bool> SkyReachingTheEdge(const std::vector<int>& attributes) {
    std::vector<bool> clear(attributes.size(), false);
    std::vector<int> todo;
    auto visit = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= kHeadColumns || y >= kHeadRows) return;
      const int i = y * kHeadColumns + x;
      if (clear[i] || attributes[i] != kSky) return;
      clear[i] = true;
      todo.push_back(i);
    };
    for (int x = 0; x < kHeadColumns; ++x) {
      visit(x, 0);
      visit(x, kHeadRows - 1);
    }
    for (int y = 0; y < kHeadRows; ++y) {
      visit(0, y);
      visit(kHeadColumns - 1, y);
    }
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % kHeadColumns, y = i / kHeadColumns;
      visit(x - 1, y);
      visit(x + 1, y);
      visit(x, y - 1);
      visit(x, y + 1);
    }
    return clear;
  }

  // Clears every small patch of colour that lies wholly in clear sky.
  static void RemoveStars(const std::vector<int>& attributes, std::vector<bool>& clear) {
    std::vector<bool> seen(attributes.size(), false);
    for (size_t start = 0; start < attributes.size(); ++start) {
      if (clear[start] || seen[start]) continue;
      std::vector<int> patch{static_cast<int>(start)};
      seen[start] = true;
      for (size_t k = 0; k < patch.size() && patch.size() <= kLargestStar; ++k) {
        const int x = patch[k] % kHeadColumns, y = patch[k] / kHeadColumns;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= kHeadColumns || ny >= kHeadRows) continue;
            const int n = ny * kHeadColumns + nx;
            if (clear[n] || seen[n]) continue;
            seen[n] = true;
            patch.push_back(n);
          }
        }
      }
      if (patch.size() <= kLargestStar) {
        for (int i : patch) clear[i] = true;
      }
    }
  }

  // The sum of the pixels under the rectangle [x0, x1) x [y0, y1) of head
  // coordinates, each weighted by the part of it that is covered.
  Rgba Area(double x0, double y0, double x1, double y1) const {
    Rgba sum;
    for (int y = static_cast<int>(y0); y < kHeadRows && y < y1; ++y) {
      const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
      for (int x = static_cast<int>(x0); x < kHeadColumns && x < x1; ++x) {
        const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
        const Rgba& p = pixels_[y * kHeadColumns + x];
        sum.r += p.r * w;
        sum.g += p.g * w;
        sum.b += p.b * w;
        sum.a += p.a * w;
      }
    }
    return sum;
  }

  std::vector<Rgba> pixels_;  // premultiplied, so opaque pixels hold their colour
};

void WritePng(const std::filesystem::path& file, int size, const std::vector<uint8_t>& rgba) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    throw std::runtime_error("cannot write " + file.string());
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <cat7.kbi> <output directory> <icon name> <size>...\n", argv[0]);
    return 2;
  }
  try {
    std::vector<uint8_t> picture(kTitlePictureBytes);
    if (auto failure = kobi::LoadPicture(argv[1], picture, kTitleX, kTitleY)) {
      std::fprintf(stderr, "%s\n", failure->c_str());
      return 1;
    }
    kobi::Display display;
    display.OpenDisplay();  // the default palette
    display.PutImage(kTitleX, kTitleY, picture, kobi::PutMode::Pset);
    const Head head(display);

    const std::filesystem::path out_dir = argv[2];
    const std::string icon_file = std::string(argv[3]) + ".png";
    for (int i = 4; i < argc; ++i) {
      const int size = std::atoi(argv[i]);
      if (size < 16 || size > 1024) throw std::invalid_argument(std::string("not an icon size: ") + argv[i]);
      const std::filesystem::path dir =
          out_dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
      std::filesystem::create_directories(dir);
      WritePng(dir / icon_file, size,
               kobi::HasSmallCatIcon(size) ? kobi::SmallCatIcon(size) : head.Scaled(size));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kobi_make_icons: %s\n", error.what());
    return 1;
  }
  return 0;
}
