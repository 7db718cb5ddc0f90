// loupe.h — the loupe: one spot of both pages at full resolution, over both panes at once.
//
//   Loupe::Begin(spot), MoveTo(spot), End()   the loupe follows a spot while it is held
//   Loupe::Zoom(steps)                        the scale: 1:1, 2:1 or 4:1 screen pixels per
//                                             page pixel; up the wheel enlarges
//   Loupe::Lens(side, dib, pane, ratio)       where the lens sits in a pane, and its picture
//                                             in the screen's own pixels (`ratio` of them to
//                                             the pane's pixel), so 1:1 is one page pixel to
//                                             one screen pixel on any screen
//   Loupe::PagesChanged()                     drops what was kept for the pages shown
//   SpotAt(dib, pane, point)                  the spot of a page under a point of its pane
//   RenderLens(dib, spot, scale, at, lens)    the page's pixels around a spot, magnified, with
//                                             the spot's pixel at `at` in the lens
//
// A spot is a place on the page as fractions of its width and height, so it names the same
// place on the before page and on an after page of another size (resampled, for example).
// The lens is a square, centred on the spot's place in the fitted drawing and kept inside
// the pane; the spot's pixel is shown at that place, so the pixel under the mouse is the
// spot's even where the lens is held back by the pane's edge. Pixels are read straight
// from the bitmap's rows for the kinds the engine exchanges (1-, 8- and 24-bit, and any
// page with a colour table); a page of another kind is converted once and the copy kept
// until the pages change, so a move costs only the lens's own pixels.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "toolkit/dib.h"

struct LoupeSpot {
    double x = 0.5;  // 0 at the page's left edge, 1 at its right
    double y = 0.5;
};

enum class PaneSide { Before, After };

constexpr int kLoupeLensSide = 320;  // pixels, less in a smaller pane
constexpr int kLoupeScales[] = {1, 2, 4};
constexpr std::uint32_t kLoupeOutsidePage = 0xFF808080;  // around the page's edges

struct LensPicture {
    QRect place;   // in the pane's client coordinates; empty when nothing is shown
    QImage image;  // its device pixel ratio set, so it is drawn to fill `place`
};

class Loupe {
public:
    Loupe() = default;
    ~Loupe();
    Loupe(const Loupe&) = delete;
    Loupe& operator=(const Loupe&) = delete;

    void Begin(LoupeSpot spot);
    void MoveTo(LoupeSpot spot);
    void End();
    void Zoom(int steps);
    void PagesChanged();

    bool Active() const { return active_; }
    int Scale() const { return kLoupeScales[scaleIndex_]; }
    LoupeSpot Spot() const { return spot_; }

    // Where the lens of this pane goes; empty when the loupe is off or there is no page.
    QRect LensPlace(HDIB dib, QSize pane) const;
    LensPicture Lens(PaneSide side, HDIB dib, QSize pane, qreal ratio = 1);

private:
    QPoint SpotPlace(HDIB dib, QSize pane) const;
    HDIB Readable(PaneSide side, HDIB dib);

    bool active_ = false;
    LoupeSpot spot_;
    int scaleIndex_ = 0;
    // Pages of kinds the lens cannot read directly, converted once: source and copy.
    struct Converted {
        HDIB source = nullptr;
        HDIB copy = nullptr;
    };
    Converted converted_[2];
};

LoupeSpot SpotAt(HDIB dib, QSize pane, QPoint point);
// Reads bitmaps of 1, 2, 4 and 8 bits with a colour table, 24-bit RGB and 32-bit RGB;
// false, with the lens left alone, for any other kind.
bool RenderLens(HDIB dib, LoupeSpot spot, int scale, QPoint spotInLens, QImage& lens);
