#include "appicon.h"

#include <QImageReader>
#include <QPixmap>

QIcon zelvantaIcon()
{
    QIcon icon;
    // The sizes a tray, a caption and the About box draw; the large ones are for the desktop's
    // launcher, which takes them from the installed icon theme. Every size given here is
    // decoded and sent to the window system at start-up.
    for (int size : {16, 24, 32, 48}) {
        // Named as PNG and not guessed at: guessing asks every image format plugin installed,
        // loading each one and the libraries it needs.
        QImageReader reader(QStringLiteral(":/zelvanta/icons/zelvanta-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImageReader(&reader));
    }
    return icon;
}
