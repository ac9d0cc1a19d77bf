// The board's 16 small images, drawn and captured at every start.
#include "display/sprites.h"

#include <utility>

namespace kobi {

namespace {

// Draws each image on the active page and reads it back into its buffer. Later images are built
// from earlier ones, the button under the flag and the query, the open square under digits, cat
// and cheese, so the order of drawing and capturing matters.
void Capture(Display& d, int x, int y, SpriteBuffer& buffer) {
  d.CaptureImage(x, y, x + kSpriteSize - 1, y + kSpriteSize - 1, buffer);
}

}  // namespace

void BuildSprites(Display& d, SpriteSet& s) {
  d.SetTextColour(6);
  d.ClearScreen();

  d.FillBox(8, 8, 22, 22, 8);
  d.FillBox(12, 10, 19, 19, 0);
  Capture(d, 8, 8, s.CursorSprite);
  // The button leaves a ring one pixel inside its edge undrawn, where the cursor image would
  // otherwise show through.
  d.ClearScreen();

  d.FillBox(10, 10, 20, 20, 1);
  d.DrawLine(8, 8, 8, 22, 2);
  d.DrawLineTo(22, 22, 2);
  d.DrawLine(8, 8, 22, 8, 1);
  d.DrawLineTo(22, 22, 1);
  Capture(d, 8, 8, s.ButtonSprite);

  // The symbols in working attributes; Xor-ing a plain sprite over each
  // turns them into their colour roles.
  d.Locate(3, 5);
  const std::pair<int, const char*> symbols[] = {{4, "  ? "}, {2, "1 "}, {5, "2 "}, {6, "3 "}, {2, "4 "},
                                                 {5, "5 "},   {6, "6 "}, {2, "7 "}, {5, "8 "}};
  for (const auto& [attribute, text] : symbols) {
    d.SetTextColour(attribute);
    d.PrintText(text, Ending::None);
  }

  // Cheese: a wedge with two holes.
  d.SetPixel(220, 34, 10);
  // Closes the outline at (220, 34), then draws a line across it, which is why two paints follow.
  for (auto [x, y] : {std::pair{227, 29}, {233, 38}, {233, 41}, {220, 39}, {220, 34}, {233, 38}})
    d.DrawLineTo(x, y, 10);
  d.Paint(226, 34, 13, 10);
  d.Paint(232, 40, 13, 10);
  d.FillBox(224, 31, 226, 33, 10);
  d.FillBox(227, 38, 229, 40, 10);

  // Flag: pole and cloth.
  d.DrawLine(32, 40, 32, 35, 10);
  d.FillBox(32, 31, 39, 35, 12);

  // Cat's head, eyes, mouth and ears.
  d.DrawCircle(194, 35, 5, 15);
  d.Paint(194, 35, 15, 15);
  d.DrawLine(193, 34, 191, 32, 14);
  d.DrawLine(195, 34, 197, 32, 14);
  d.DrawLine(194, 38, 192, 36, 14);
  d.DrawLine(194, 38, 196, 36, 14);
  d.DrawLine(191, 33, 191, 29, 15);
  d.DrawLineTo(194, 30, 15);
  d.DrawLine(197, 32, 197, 29, 15);
  d.DrawLineTo(195, 31, 15);

  d.PutImage(27, 28, s.ButtonSprite, PutMode::Xor);
  Capture(d, 27, 28, s.FlagSprite);
  d.PutImage(43, 28, s.ButtonSprite, PutMode::Xor);
  Capture(d, 43, 28, s.QuerySprite);

  d.FillBox(8, 8, 22, 22, 1);
  Capture(d, 8, 8, s.OpenSprite);
  // Xor with 1 flips the lowest bit: background 0 becomes 1, digit 1 goes from 2 to 3, the cat
  // from 15 to 14.
  for (int e = 0; e <= 10; ++e) d.PutImage(59 + 16 * e, 28, s.OpenSprite, PutMode::Xor);
  for (int n = 1; n <= 8; ++n) Capture(d, 43 + 16 * n, 28, s.DigitSprite[n]);
  Capture(d, 187, 28, s.CatSprite);

  // Drawn over the cat after its capture and after the Xor, so 5 is already final.
  d.DrawLine(187, 28, 201, 42, 5);
  d.DrawLine(201, 28, 187, 42, 5);
  d.DrawLine(188, 28, 201, 41, 5);
  d.DrawLine(201, 29, 188, 42, 5);
  Capture(d, 187, 28, s.WrongMarkSprite);

  Capture(d, 219, 28, s.CheeseSprite);
}

}  // namespace kobi
