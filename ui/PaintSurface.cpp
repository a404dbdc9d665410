#include "ui/PaintSurface.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cmath>

TSurfaceRows SurfaceRowsUnder(QPainter& Canvas, const QRect& Area) {
  QPaintEngine* const Engine = Canvas.paintEngine();
  if (!Engine || Engine->type() != QPaintEngine::Raster || Area.isEmpty()) return {};
  QPaintDevice* const Device = Engine->paintDevice();
  if (!Device || Device->devType() != QInternal::Image) return {};
  const auto* const Image = static_cast<const QImage*>(Device);
  // Both keep an opaque pixel as the same four bytes.
  if (Image->format() != QImage::Format_RGB32 &&
      Image->format() != QImage::Format_ARGB32_Premultiplied) {
    return {};
  }
  if (Image->devicePixelRatio() != 1.0) return {};
  const QTransform ToDevice = Canvas.deviceTransform();
  if (ToDevice.type() > QTransform::TxTranslate || ToDevice.dx() != std::floor(ToDevice.dx()) ||
      ToDevice.dy() != std::floor(ToDevice.dy())) {
    return {};
  }
  const QRect Target =
      Area.translated(static_cast<int>(ToDevice.dx()), static_cast<int>(ToDevice.dy()));
  if (!Image->rect().contains(Target)) return {};
  // What this paint may touch: the system's clip (the window's region being repainted, in the
  // image's pixels) and the painter's own; pixels outside them belong to other widgets.
  const QRegion SystemClip = Engine->systemClip();
  if (!SystemClip.isEmpty() && !(QRegion(Target) - SystemClip).isEmpty()) return {};
  if (Canvas.hasClipping() && !(QRegion(Area) - Canvas.clipRegion()).isEmpty()) return {};
  // The painter has made the image its own (detached) when it began, so these are the very
  // pixels it paints into.
  auto* const Pixels = const_cast<uchar*>(Image->constScanLine(Target.y()));
  return {Pixels + std::ptrdiff_t{4} * Target.x(), Image->bytesPerLine()};
}
