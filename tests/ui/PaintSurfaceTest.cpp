// Where a painter's pixels can take a picture written straight into them, and where the
// picture must be drawn instead.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>

#include "ui/PaintSurface.h"

namespace {

// A 4 by 3 area at the painter's origin: after translate(3, 2) it covers image columns 3 to 6 and
// rows 2 to 4.
const QRect kArea(0, 0, 4, 3);

struct SurfaceCase {
  std::string name;
  QImage::Format format;
  // Puts the painter in the case's state before the rows are asked for.
  std::function<void(QPainter&)> set;
  // The area's top left pixel in the image, or (-1, -1) when the picture must be drawn.
  QPoint expected;
};

TEST(PaintSurface, RowsAreGivenOnlyWhereWritingThemShowsAsDrawingWould) {
  // The clip from x 1 leaves column 0 of the area outside, so those rows are refused.
  const std::vector<SurfaceCase> cases = {
      {"plain", QImage::Format_RGB32, [](QPainter&) {}, QPoint(0, 0)},
      {"premultiplied", QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}, QPoint(0, 0)},
      {"moved", QImage::Format_RGB32, [](QPainter& p) { p.translate(3, 2); }, QPoint(3, 2)},
      {"clipped around", QImage::Format_RGB32,
       [](QPainter& p) { p.setClipRect(QRect(0, 0, 8, 8)); }, QPoint(0, 0)},
      {"clipped through", QImage::Format_RGB32,
       [](QPainter& p) { p.setClipRect(QRect(1, 0, 8, 8)); }, QPoint(-1, -1)},
      {"half a pixel", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); },
       QPoint(-1, -1)},
      {"scaled", QImage::Format_RGB32, [](QPainter& p) { p.scale(2, 2); }, QPoint(-1, -1)},
      {"past the edge", QImage::Format_RGB32, [](QPainter& p) { p.translate(7, 0); },
       QPoint(-1, -1)},
      {"straight alpha", QImage::Format_ARGB32, [](QPainter&) {}, QPoint(-1, -1)},
      {"24-bit", QImage::Format_RGB888, [](QPainter&) {}, QPoint(-1, -1)},
  };
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A 10 by 8 image holds the area moved by (3, 2), but after translate(7, 0) it would need
    // columns 7 to 10, past the edge.
    QImage image(10, 8, c.format);
    QPainter painter(&image);
    c.set(painter);
    const TSurfaceRows rows = SurfaceRowsUnder(painter, kArea);
    if (c.expected.x() < 0) {
      EXPECT_EQ(rows.First, nullptr);
      continue;
    }
    ASSERT_NE(rows.First, nullptr);
    EXPECT_EQ(rows.Stride, image.bytesPerLine());
    // Both accepted formats use four bytes per pixel, so for "moved" First is row 2's start plus
    // 12 bytes.
    EXPECT_EQ(rows.First, image.constScanLine(c.expected.y()) + 4 * c.expected.x());
  }
}

}  // namespace
