// make_icons.cpp — writes the application icon for installing and for Windows resources:
// tamblin-<size>.png for each size of the desktop's icon theme, and tamblin.ico holding
// the same sizes as PNG images.
//
//   make_icons OUTPUT_FOLDER
#include <cstdio>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>

#include "res/icon_art.h"

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kIcoHeaderBytes = 6;
constexpr int kIcoEntryBytes = 16;

QByteArray Png(int size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PaintTamblinIcon(size).save(&buffer, "PNG");
    return bytes;
}

// An ICO file whose entries are PNG images (read by Windows Vista and later).
QByteArray Ico(const std::vector<std::pair<int, QByteArray>>& images) {
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    quint32 offset = kIcoHeaderBytes + kIcoEntryBytes * static_cast<quint32>(images.size());
    for (const auto& [size, png] : images) {
        const quint8 side = size >= 256 ? 0 : static_cast<quint8>(size);  // 0 stands for 256
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(png.size()) << offset;
        offset += static_cast<quint32>(png.size());
    }
    for (const auto& image : images)
        out.writeRawData(image.second.constData(), static_cast<int>(image.second.size()));
    return ico;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::vector<std::pair<int, QByteArray>> images;
    for (int size : kSizes) {
        images.emplace_back(size, Png(size));
        if (!Write(QStringLiteral("%1/tamblin-%2.png").arg(folder).arg(size), images.back().second)) {
            std::fprintf(stderr, "make_icons: cannot write into %s\n", argv[1]);
            return 1;
        }
    }
    return Write(folder + QStringLiteral("/tamblin.ico"), Ico(images)) ? 0 : 1;
}
