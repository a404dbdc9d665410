#pragma once
// Where a painter's pixels lie, for a picture that is written straight into them instead of
// being drawn: a live picture that a paint would copy once more on its way to the window.

#include <QRect>
#include <cstddef>

class QPainter;

struct TSurfaceRows {
  unsigned char* First = nullptr;  // the pixel at the area's top left corner
  std::ptrdiff_t Stride = 0;       // bytes from one row to the next
};

// The rows under `Area` (in the painter's coordinates) of the 32-bit image the painter paints
// into, when opaque 32-bit pixels written there show exactly as drawing them at their natural
// size would: no scaling or turning, a device pixel per pixel, and the whole area inside both
// the image and what this paint may touch. Otherwise First is null and the caller draws.
TSurfaceRows SurfaceRowsUnder(QPainter& Canvas, const QRect& Area);
