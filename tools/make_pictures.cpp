// Draws the title pictures with the game's own display operations and
// writes them as load-image files: "cat7.kbi", the whole picture put at
// (150, 1), and "tail11.kbi" and "tail22.kbi", the two frames of the
// swishing tail put at (303, 228) and (300, 230).
//
// The scene is drawn twice, once with the tail in each pose, and each frame
// is captured from its own drawing at its own place. Both frames are the
// same size, so they differ only where the tail moves; the tail keeps inside
// the rectangle both frames cover, so whatever one frame leaves uncovered of
// the other is background that both poses share.
//
// Usage: kobi_make_pictures <output directory>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/picture_file.h"

namespace {

using kobi::Display;

// Attributes under the default palette.
enum Attribute : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kShimmer = 11,  // cycles through colours 0..15 on the title screen
  kLightRed = 12,
  kPink = 13,
  kYellow = 14,
  kWhite = 15,
};

struct Rect {
  int x, y, w, h;
  int Right() const { return x + w - 1; }
  int Bottom() const { return y + h - 1; }
  bool Contains(int px, int py) const { return px >= x && px <= Right() && py >= y && py <= Bottom(); }
};

// Where the game puts the pictures, and how large they are: the buffers
// hold 56,676 and 3,524 bytes.
constexpr Rect kTitle{150, 1, 376, 301};
constexpr Rect kTailFrame1{303, 228, 160, 44};
constexpr Rect kTailFrame2{300, 230, 160, 44};
constexpr int kTitleBufferBytes = 56676;
constexpr int kTailBufferBytes = 3524;
static_assert(kobi::ImageBytes(kTitle.w, kTitle.h) <= kTitleBufferBytes);
static_assert(kobi::ImageBytes(kTailFrame1.w, kTailFrame1.h) <= kTailBufferBytes);

// The status lines at rows 22 and 23 from column 55 on.
constexpr Rect kStatusLines{432, 294, 208, 28};

// Screen pixels are taller than wide: a round shape is this much flatter.
constexpr double kSquash = 187.0 / 256.0;

struct Point {
  double x, y;
};

Point Lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Point Bezier(const std::vector<Point>& p, double t) {
  std::vector<Point> q = p;
  for (size_t n = q.size(); n > 1; --n)
    for (size_t i = 0; i + 1 < n; ++i) q[i] = Lerp(q[i], q[i + 1], t);
  return q[0];
}

// Filled shapes built from one-row boxes. With `only_over` set, a shape
// lands only on pixels of that attribute, which keeps markings inside the
// fur they belong to.
class Painter {
 public:
  explicit Painter(Display& display) : d_(display) {}

  void Span(int x1, int x2, int y, int attribute, std::optional<int> only_over = std::nullopt) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, kobi::kScreenWidth - 1);
    if (y < 0 || y >= kobi::kScreenHeight || x1 > x2) return;
    if (!only_over) {
      d_.FillBox(x1, y, x2, y, attribute);
      return;
    }
    for (int x = x1; x <= x2; ++x)
      if (d_.Attribute(d_.ActivePage(), x, y) == *only_over) d_.SetPixel(x, y, attribute);
  }

  void Ellipse(Point c, double rx, double ry, int attribute, std::optional<int> only_over = std::nullopt) {
    for (int y = static_cast<int>(std::floor(c.y - ry)); y <= static_cast<int>(std::ceil(c.y + ry)); ++y) {
      const double v = (y - c.y) / ry;
      if (std::abs(v) > 1) continue;
      const double half = rx * std::sqrt(1 - v * v);
      Span(static_cast<int>(std::lround(c.x - half)), static_cast<int>(std::lround(c.x + half)), y, attribute,
           only_over);
    }
  }

  // A round blob of horizontal radius r.
  void Blob(Point c, double r, int attribute, std::optional<int> only_over = std::nullopt) {
    Ellipse(c, r, r * kSquash, attribute, only_over);
  }

  void Polygon(const std::vector<Point>& points, int attribute, std::optional<int> only_over = std::nullopt) {
    double top = points[0].y, bottom = points[0].y;
    for (const Point& p : points) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    for (int y = static_cast<int>(std::floor(top)); y <= static_cast<int>(std::ceil(bottom)); ++y) {
      const double sy = y + 0.5;
      std::vector<double> crossings;
      for (size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i], b = points[(i + 1) % points.size()];
        if ((a.y <= sy) == (b.y <= sy)) continue;
        crossings.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        Span(static_cast<int>(std::ceil(crossings[i] - 0.5)),
             static_cast<int>(std::floor(crossings[i + 1] - 0.5)), y, attribute, only_over);
    }
  }

  // A brush stroke along a Bezier curve from t0 to t1, its horizontal
  // radius going from r0 to r1.
  void Stroke(const std::vector<Point>& curve, double t0, double t1, double r0, double r1, int attribute,
              std::optional<int> only_over = std::nullopt) {
    Stroke([&curve](double t) { return Bezier(curve, t); }, t0, t1, r0, r1, attribute, only_over);
  }
  // The same along any path.
  void Stroke(const std::function<Point(double)>& path, double t0, double t1, double r0, double r1,
              int attribute, std::optional<int> only_over = std::nullopt) {
    const int steps = 240;
    for (int i = 0; i <= steps; ++i) {
      const double t = t0 + (t1 - t0) * i / steps;
      const double r = r0 + (r1 - r0) * i / steps;
      Blob(path(t), r, attribute, only_over);
    }
  }

  // A thin line through the points.
  void Polyline(const std::vector<Point>& points, int attribute) {
    for (size_t i = 0; i + 1 < points.size(); ++i)
      d_.DrawLine(static_cast<int>(std::lround(points[i].x)), static_cast<int>(std::lround(points[i].y)),
                  static_cast<int>(std::lround(points[i + 1].x)),
                  static_cast<int>(std::lround(points[i + 1].y)), attribute);
  }

  Display& display() { return d_; }

 private:
  Display& d_;
};

// The cat's left and right halves mirror each other about this column.
constexpr double kMiddle = 275;

Point Mirror(Point p) { return {2 * kMiddle - p.x, p.y}; }
std::vector<Point> Mirror(std::vector<Point> points) {
  for (Point& p : points) p = Mirror(p);
  return points;
}

enum class TailPose { Curled, Flicked };

void DrawSky(Painter& paint) {
  Display& d = paint.display();
  // A crescent moon.
  paint.Blob({478, 46}, 27, kYellow);
  paint.Blob({491, 38}, 25, kBlack);
  // Stars: a small cross round a white centre; some shimmer with the eyes.
  struct Star {
    int x, y, attribute, size;
  };
  const Star stars[] = {{168, 22, kWhite, 2},    {402, 18, kYellow, 1},  {430, 92, kWhite, 2},
                        {512, 118, kShimmer, 1}, {163, 132, kYellow, 1}, {493, 196, kWhite, 2},
                        {190, 68, kShimmer, 1},  {438, 160, kYellow, 1}, {372, 8, kWhite, 1},
                        {518, 10, kWhite, 1}};
  for (const Star& s : stars) {
    d.DrawLine(s.x - s.size, s.y, s.x + s.size, s.y, s.attribute);
    d.DrawLine(s.x, s.y - s.size, s.x, s.y + s.size, s.attribute);
    d.SetPixel(s.x, s.y, kWhite);
  }
}

void DrawCushion(Painter& paint) {
  paint.Ellipse({290, 287}, 136, 14, kBlue);
  paint.Ellipse({290, 281}, 134, 13, kLightBlue);
  paint.Ellipse({278, 281}, 112, 8, kBlue);  // the cat's shadow
  // A little stitching along its rim.
  for (int x = 170; x <= 410; x += 12) {
    const double v = (x - 290) / 134.0;
    const int y = static_cast<int>(std::lround(281 + 13 * std::sqrt(1 - v * v) * 0.8));
    paint.display().DrawLine(x, y, x + 4, y, kBlue);
  }
}

// The tail lies on the cushion from behind the right haunch; its first part
// is the same in both poses, and only the end swishes.
Point TailPoint(TailPose pose, double s) {
  constexpr double kBaseShare = 0.4;
  static const std::vector<Point> base = {{350, 256}, {378, 270}, {408, 261}};
  static const std::vector<Point> curled = {{408, 261}, {438, 254}, {456, 243}, {452, 232}, {434, 237}};
  static const std::vector<Point> flicked = {{408, 261}, {432, 254}, {450, 248}, {452, 240}, {452, 236}};
  if (s < kBaseShare) return Bezier(base, s / kBaseShare);
  return Bezier(pose == TailPose::Curled ? curled : flicked, (s - kBaseShare) / (1 - kBaseShare));
}

void DrawTail(Painter& paint, TailPose pose) {
  const auto along = [pose](double s) { return TailPoint(pose, s); };
  auto radius = [](double s) { return 11.5 - 5 * s; };
  paint.Stroke(along, 0, 1, radius(0) + 1.5, radius(1) + 1.5, kBlack);
  paint.Stroke(along, 0, 1, radius(0), radius(1), kLightGrey);
  // Dark rings across the tail, and a dark tip.
  for (double s : {0.36, 0.50, 0.63, 0.75, 0.85}) {
    const Point at = along(s), ahead = along(s + 0.01);
    const double dx = ahead.x - at.x, dy = (ahead.y - at.y) / kSquash;
    const double length = std::hypot(dx, dy);
    const double reach = radius(s) + 1;
    const Point across = {-dy / length * reach, dx / length * reach * kSquash};
    const Point step = {dx / length * 3, dy / length * 3 * kSquash};
    paint.Polygon({{at.x - across.x - step.x, at.y - across.y - step.y},
                   {at.x + across.x - step.x, at.y + across.y - step.y},
                   {at.x + across.x + step.x, at.y + across.y + step.y},
                   {at.x - across.x + step.x, at.y - across.y + step.y}},
                  kDarkGrey, kLightGrey);
  }
  paint.Stroke(along, 0.93, 1, radius(0.93), radius(1), kDarkGrey, kLightGrey);
}

void DrawBody(Painter& paint) {
  // Outline first, a little larger, then the fur.
  for (int pass = 0; pass < 2; ++pass) {
    const double grow = pass == 0 ? 2 : 0;
    const int fur = pass == 0 ? kBlack : kLightGrey;
    paint.Ellipse({275, 228}, 90 + grow, 52 + grow, fur);  // haunches and belly
    paint.Ellipse({275, 180}, 68 + grow, 52 + grow, fur);  // chest and shoulders
    paint.Ellipse({206, 252}, 40 + grow, 30 + grow, fur);  // left haunch
    paint.Ellipse({344, 252}, 40 + grow, 30 + grow, fur);  // right haunch
  }
  // Tabby stripes on the flanks.
  for (int side = 0; side < 2; ++side) {
    auto place = [side](std::vector<Point> points) { return side == 0 ? points : Mirror(points); };
    paint.Stroke(place({{186, 216}, {200, 206}, {214, 212}}), 0, 1, 4, 2, kDarkGrey, kLightGrey);
    paint.Stroke(place({{180, 236}, {196, 226}, {212, 232}}), 0, 1, 4, 2, kDarkGrey, kLightGrey);
    paint.Stroke(place({{182, 256}, {196, 248}, {208, 254}}), 0, 1, 4, 2, kDarkGrey, kLightGrey);
    paint.Stroke(place({{214, 164}, {224, 172}, {228, 186}}), 0, 1, 3.5, 2, kDarkGrey, kLightGrey);
  }
}

void DrawFrontLegs(Painter& paint) {
  for (int side = 0; side < 2; ++side) {
    auto place = [side](Point p) { return side == 0 ? p : Mirror(p); };
    const std::vector<Point> leg = {place({247, 212}), place({273, 212}), place({272, 272}),
                                    place({246, 272})};
    std::vector<Point> outline = leg;
    outline[0].x += side == 0 ? -2 : 2;
    outline[3].x += side == 0 ? -2 : 2;
    paint.Polygon(outline, kBlack);
    paint.Polygon(leg, kLightGrey);
    // White paws with toes.
    paint.Ellipse(place({258, 276}), 21, 10, kBlack);
    paint.Ellipse(place({258, 275}), 19, 8.5, kWhite);
    for (double toe : {251.0, 258.0, 265.0}) {
      const Point top = place({toe, 272}), bottom = place({toe, 279});
      paint.Polyline({top, bottom}, kLightGrey);
    }
  }
  // The white chest between the legs.
  paint.Ellipse({275, 186}, 34, 32, kWhite, kLightGrey);
  paint.Polygon({{256, 196}, {294, 196}, {284, 222}, {275, 236}, {266, 222}}, kWhite, kLightGrey);
  paint.Polyline({{275, 236}, {275, 272}}, kBlack);
}

void DrawCollar(Painter& paint) {
  paint.Ellipse({275, 146}, 70, 28, kBlack);
  paint.Ellipse({275, 146}, 68, 26, kRed);
}

void DrawBell(Painter& paint) {
  Display& d = paint.display();
  d.DrawCircle(275, 180, 10, kBlack);
  d.Paint(275, 180, kYellow, kBlack);
  paint.Blob({271, 176}, 3, kWhite);
  d.DrawLine(268, 183, 282, 183, kBrown);
  paint.Blob({275, 186}, 2.5, kBrown);
  d.FillBox(272, 168, 278, 170, kYellow);  // the ring that holds it
}

void DrawHead(Painter& paint) {
  Display& d = paint.display();
  // Ears: fur, then the pink inside.
  const std::vector<Point> ear = {{192, 82}, {200, 40}, {210, 14}, {216, 12}, {236, 30}, {258, 52}};
  const std::vector<Point> inner = {{206, 70}, {212, 38}, {217, 24}, {240, 44}, {248, 60}};
  for (const auto& shape : {ear, Mirror(ear)}) {
    std::vector<Point> outline = shape;
    for (Point& p : outline) p.y -= 2;
    paint.Polygon(outline, kBlack);
    paint.Polygon(shape, kLightGrey);
  }
  paint.Polygon(inner, kPink);
  paint.Polygon(Mirror(inner), kPink);
  // Tufts of white fur in the ears.
  for (const auto& tuft :
       {std::vector<Point>{{214, 62}, {222, 46}}, std::vector<Point>{{220, 64}, {230, 52}}}) {
    paint.Polyline(tuft, kWhite);
    paint.Polyline(Mirror(tuft), kWhite);
  }

  // The head, with fluffy cheeks.
  paint.Ellipse({275, 100}, 88, 60, kBlack);
  paint.Ellipse({275, 118}, 96, 42, kBlack);
  paint.Ellipse({275, 100}, 86, 58, kLightGrey);
  paint.Ellipse({275, 118}, 94, 40, kLightGrey);
  // Cheek fluff points.
  for (const auto& tuft : {std::vector<Point>{{184, 120}, {172, 132}, {190, 132}},
                           std::vector<Point>{{186, 132}, {178, 146}, {196, 142}}}) {
    paint.Polygon(tuft, kLightGrey);
    paint.Polygon(Mirror(tuft), kLightGrey);
  }

  // Forehead stripes.
  paint.Stroke({{275, 44}, {275, 56}, {275, 70}}, 0, 1, 4, 1.5, kDarkGrey, kLightGrey);
  paint.Stroke({{258, 46}, {260, 56}, {264, 66}}, 0, 1, 3.5, 1.2, kDarkGrey, kLightGrey);
  paint.Stroke({{292, 46}, {290, 56}, {286, 66}}, 0, 1, 3.5, 1.2, kDarkGrey, kLightGrey);
  // Cheek stripes.
  for (int side = 0; side < 2; ++side) {
    auto place = [side](std::vector<Point> points) { return side == 0 ? points : Mirror(points); };
    paint.Stroke(place({{186, 104}, {196, 106}, {206, 110}}), 0, 1, 3, 1.2, kDarkGrey, kLightGrey);
    paint.Stroke(place({{184, 116}, {194, 118}, {204, 120}}), 0, 1, 3, 1.2, kDarkGrey, kLightGrey);
  }

  // Eyes: a dark rim, the shimmering iris, a big round pupil and two glints.
  for (int side = 0; side < 2; ++side) {
    const double cx = side == 0 ? 241 : 309;
    paint.Ellipse({cx, 96}, 25, 22, kBlack);
    paint.Ellipse({cx, 96}, 22, 19.5, kShimmer);
    paint.Ellipse({cx + (side == 0 ? 2 : -2), 98}, 12, 13, kBlack);
    paint.Ellipse({cx - 7, 89}, 5, 4, kWhite);
    paint.Ellipse({cx + 6, 105}, 2.5, 2, kWhite);
  }

  // Rosy cheeks.
  paint.Ellipse({213, 124}, 10, 5, kPink);
  paint.Ellipse(Mirror(Point{213, 124}), 10, 5, kPink);

  // Muzzle, chin, nose and a smile.
  paint.Ellipse({275, 141}, 15, 8, kWhite);
  paint.Ellipse({262, 130}, 17, 11, kWhite);
  paint.Ellipse({288, 130}, 17, 11, kWhite);
  paint.Polygon({{265, 114}, {285, 114}, {283, 118}, {275, 124}, {267, 118}}, kPink);
  paint.Polygon({{266, 113}, {284, 113}, {285, 114}, {265, 114}}, kPink);
  d.DrawLine(275, 124, 275, 130, kBlack);
  paint.Polyline({{275, 130}, {271, 134}, {266, 135}, {261, 133}}, kBlack);
  paint.Polyline({{275, 130}, {279, 134}, {284, 135}, {289, 133}}, kBlack);
  // Little dots where the whiskers grow.
  for (Point p : std::vector<Point>{{256, 126}, {252, 131}, {258, 134}}) {
    d.SetPixel(static_cast<int>(p.x), static_cast<int>(p.y), kLightGrey);
    const Point m = Mirror(p);
    d.SetPixel(static_cast<int>(m.x), static_cast<int>(m.y), kLightGrey);
  }

  // Whiskers.
  const std::vector<std::vector<Point>> whiskers = {{{248, 126}, {214, 119}, {176, 116}},
                                                    {{248, 131}, {212, 131}, {172, 134}},
                                                    {{249, 136}, {216, 143}, {180, 152}}};
  for (const auto& whisker : whiskers) {
    paint.Polyline(whisker, kWhite);
    paint.Polyline(Mirror(whisker), kWhite);
  }
}

void DrawScene(Display& d, TailPose pose) {
  d.ClearScreen();
  Painter paint(d);
  DrawSky(paint);
  DrawCushion(paint);
  DrawTail(paint, pose);
  DrawBody(paint);
  DrawFrontLegs(paint);
  DrawCollar(paint);
  DrawHead(paint);
  DrawBell(paint);
}

bool Write(const std::filesystem::path& file, const std::vector<uint8_t>& image) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const std::string bytes = kobi::PictureFileBytes(image);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "kobi_make_pictures: cannot write %s\n", file.string().c_str());
  return static_cast<bool>(out);
}

std::vector<uint8_t> Capture(const Display& d, const Rect& r) {
  std::vector<uint8_t> image(kobi::ImageBytes(r.w, r.h));
  d.CaptureImage(r.x, r.y, r.Right(), r.Bottom(), image);
  return image;
}

// The pictures only work on the title screen when the tail moves inside
// both frames and the status lines stay clear.
bool CheckLayout(const Display& d, int curled_page, int flicked_page) {
  const Rect both{kTailFrame1.x, kTailFrame2.y, kTailFrame2.Right() - kTailFrame1.x + 1,
                  kTailFrame1.Bottom() - kTailFrame2.y + 1};
  bool fine = true;
  for (int y = 0; y < kobi::kScreenHeight; ++y)
    for (int x = 0; x < kobi::kScreenWidth; ++x) {
      const int a = d.Attribute(curled_page, x, y), b = d.Attribute(flicked_page, x, y);
      if (a != b && !both.Contains(x, y)) {
        std::fprintf(stderr, "kobi_make_pictures: the tail moves at (%d, %d), outside both frames\n", x, y);
        fine = false;
      }
      if ((a != 0 || b != 0) && kStatusLines.Contains(x, y)) {
        std::fprintf(stderr, "kobi_make_pictures: the picture reaches the status lines at (%d, %d)\n", x, y);
        fine = false;
      }
      if ((a != 0 || b != 0) && !kTitle.Contains(x, y)) {
        std::fprintf(stderr, "kobi_make_pictures: the picture leaves its rectangle at (%d, %d)\n", x, y);
        fine = false;
      }
      if (!fine) return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kobi_make_pictures <output directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];

  Display d;
  d.OpenDisplay();
  d.SetPages(0, 0);
  DrawScene(d, TailPose::Curled);
  d.SetPages(1, 1);
  DrawScene(d, TailPose::Flicked);
  if (!CheckLayout(d, 0, 1)) return 1;

  // The title shows the flicked pose first, so the picture carries it.
  d.SetPages(1, 1);
  const std::vector<uint8_t> title = Capture(d, kTitle);
  const std::vector<uint8_t> tail22 = Capture(d, kTailFrame2);
  d.SetPages(0, 0);
  const std::vector<uint8_t> tail11 = Capture(d, kTailFrame1);

  const bool written = Write(dir / "cat7.kbi", title) && Write(dir / "tail11.kbi", tail11) &&
                       Write(dir / "tail22.kbi", tail22);
  return written ? 0 : 1;
}
