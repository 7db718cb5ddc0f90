// icon_art.h — the application icon, drawn by code at any size.
//
//   PaintTamblinIcon(size)   a size × size picture: a page, its left half as loaded (light
//                            red) and its right half as processed (green), with text lines
//                            that turn from grey to black across the middle
//   TamblinIcon()            the icon at the sizes a window's title bar and task bar use
#pragma once

#include <QIcon>
#include <QImage>

QImage PaintTamblinIcon(int size);
QIcon TamblinIcon();
