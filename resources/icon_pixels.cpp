// Build tool: writes the application icon's PNGs as a C++ header of premultiplied ARGB32 pixels,
// so that the program shows its icon without decoding PNG at start-up.
// Usage: icon_pixels OUTPUT.h SIZE FILE.png [SIZE FILE.png ...]
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: icon_pixels OUTPUT.h SIZE FILE.png [SIZE FILE.png ...]\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by icon_pixels from the icon's PNGs; do not edit.\n#pragma once\n\n"
                      "#include <cstdint>\n\nnamespace iconpixels\n{\n\n");
    QString table;
    for (int i = 2; i < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        const QImage image = QImage(QString::fromLocal8Bit(argv[i + 1]))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.width() != size || image.height() != size) {
            std::fprintf(stderr, "icon_pixels: %s is not a %dx%d image\n", argv[i + 1], size, size);
            std::fclose(out);
            std::remove(argv[1]);
            return 1;
        }
        std::fprintf(out, "inline constexpr std::uint32_t icon%d[] = {", size);
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                std::fprintf(out, "%s0x%08x,", (y * size + x) % 8 ? " " : "\n    ", line[x]);
        }
        std::fprintf(out, "\n};\n\n");
        table += QStringLiteral("    {%1, icon%1},\n").arg(size);
    }
    std::fprintf(out,
                 "struct Icon {\n    int size;\n    const std::uint32_t* pixels;\n};\n\n"
                 "inline constexpr Icon icons[] = {\n%s};\n\n} // namespace iconpixels\n",
                 qPrintable(table));
    return std::fclose(out) == 0 ? 0 : 1;
}
