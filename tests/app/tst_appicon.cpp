// The icon built into the program is the one drawn in its PNGs, at each of its sizes.
#include "resources/appicon.h"

#include <QImage>
#include <QTest>

#include <cstring>

using namespace zelvanta;
using namespace zelvanta::resources;

class TestAppIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizesAreTheDesignedOnes()
    {
        QCOMPARE(zelvantaIcon().availableSizes(),
                 (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}}));
    }

    void pixelsAreThePngs_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48})
            QTest::addRow("%d", size) << size;
    }
    void pixelsAreThePngs()
    {
        QFETCH(int, size);
        const QImage png = QImage(QStringLiteral(ZELVANTA_ICON_DIR "/zelvanta-%1.png").arg(size))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(png.size(), QSize(size, size));
        const QImage built = zelvantaIcon()
                                 .pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Pixel for pixel; the PNG's colour space tag is no part of what is drawn.
        QCOMPARE(built.size(), png.size());
        for (int y = 0; y < size; ++y) {
            QVERIFY2(std::memcmp(built.constScanLine(y), png.constScanLine(y),
                                 std::size_t(size) * 4) == 0,
                     qPrintable(QStringLiteral("line %1 differs").arg(y)));
        }
    }
};

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
