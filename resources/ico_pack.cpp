// Build tool for Windows: packs the application icon's PNGs into one .ico for the program's
// resources, where Explorer, the task bar and the Run dialog take it from. Sizes up to 48 pixels go
// in as 32-bit bitmaps, which every part of Windows reads; larger ones as PNG, as Windows Vista
// and later expect them.
// Usage: ico_pack OUTPUT.ico FILE.png [FILE.png ...]
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdio>
#include <utility>
#include <vector>

namespace
{

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A DIB as an icon holds it: the header with twice the height (colour and mask), the colour rows
// bottom up, then the AND mask, which the alpha channel makes redundant but must be there.
QByteArray bitmapEntry(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(2 * h));
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, 0);  // BI_RGB
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            put32(out, line[x]); // ARGB32 in memory is B, G, R, A: the DIB order
    }
    const int maskStride = ((w + 31) / 32) * 4;
    out.append(QByteArray(maskStride * h, '\0'));
    return out;
}

QByteArray pngEntry(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ico_pack OUTPUT.ico FILE.png [FILE.png ...]\n");
        return 2;
    }
    std::vector<std::pair<int, QByteArray>> entries;
    for (int i = 2; i < argc; ++i) {
        const QImage image =
            QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull() || image.width() != image.height() || image.width() > 256) {
            std::fprintf(stderr, "ico_pack: %s is not a square image of up to 256 pixels\n",
                         argv[i]);
            return 1;
        }
        entries.emplace_back(image.width(),
                             image.width() <= 48 ? bitmapEntry(image) : pngEntry(image));
    }

    QByteArray ico;
    put16(ico, 0);
    put16(ico, 1); // an icon
    put16(ico, quint16(entries.size()));
    quint32 offset = quint32(6 + 16 * entries.size());
    for (const auto& [size, data] : entries) {
        ico.append(char(size == 256 ? 0 : size)); // 0 stands for 256
        ico.append(char(size == 256 ? 0 : size));
        ico.append('\0'); // no palette
        ico.append('\0');
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, quint32(data.size()));
        put32(ico, offset);
        offset += quint32(data.size());
    }
    for (const auto& entry : entries)
        ico.append(entry.second);

    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.flush()) {
        std::fprintf(stderr, "ico_pack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
