#include "resources/appicon.h"

#include "icon_pixels.h"

#include <QImage>
#include <QPixmap>

namespace zelvanta::resources
{

QIcon zelvantaIcon()
{
    QIcon icon;
    // The sizes a tray, a caption and the About box draw; the large ones are for the desktop's
    // launcher, which takes them from the installed icon theme. Every size given here is sent to
    // the window system at start-up. They are built in as pixels: decoding PNG at start-up would
    // cost the image library and its buffers for the same result.
    for (const iconpixels::Icon& i : iconpixels::icons) {
        const QImage image(reinterpret_cast<const uchar*>(i.pixels), i.size, i.size,
                           i.size * qsizetype(sizeof *i.pixels),
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace zelvanta::resources
