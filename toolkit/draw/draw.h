// draw.h — drawing bitmaps into windows.
//
//   DIB_DrawFitted(dib, window)     the bitmap scaled to fit the window's client area,
//                                   anchored at its top left, in its physical shape
//   DIB_FittedSize(dib, cw, ch)     the size DIB_DrawFitted draws in a cw × ch client area
//   DrawToDC(dib, dc, l, t, w, h)   the bitmap stretched into a rectangle of a device context
#pragma once

#include "platform/qt/dc.h"
#include "platform/qt/wnd.h"
#include "toolkit/dib.h"

void DIB_DrawFitted(HDIB dib, platform::CWnd* window);
platform::SIZE DIB_FittedSize(HDIB dib, int clientWidth, int clientHeight);
int DrawToDC(HDIB dib, platform::CDC* dc, int left, int top, int width, int height);
