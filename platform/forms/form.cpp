#include "form.h"

#include "windows.h"

#include <QCloseEvent>
#include <QStyle>
#include <QWindow>

#include <cmath>

namespace forms
{

Form::Form(const QString& name, const TwipsRect& client, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setAttribute(Qt::WA_QuitOnClose, false);
    const QRect r = toPixels(client, this);
    move(r.topLeft());
    setFixedSize(r.size());
    setProperty("forms_clientHeightTwips", client.height);
}

QMargins Form::frame() const
{
    // Ask the platform window; the offscreen platform reports a small frame, an X display
    // without a window manager none.
    const_cast<Form*>(this)->winId();
    const QWindow* w = windowHandle();
    const QMargins reported = w ? w->frameMargins() : QMargins();
    if (!reported.isNull())
        return reported;
    // Nothing reported: no window manager yet, or none at all. The designed layouts measure
    // from the outer edge, so assume the caption bar and borders of an ordinary window rather
    // than none, which would push bottom-anchored buttons onto the rows.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return {border, caption + border, border, border};
}

int Form::clientHeightTwips() const
{
    return property("forms_clientHeightTwips").toInt();
}

int Form::outerHeightTwips() const
{
    const QMargins m = frame();
    return clientHeightTwips() + int(std::lround((m.top() + m.bottom()) * twipsPerPixelY(this)));
}

void Form::setOuterHeightTwips(int twips)
{
    // Keep the height in twips as asked; only the pixels are rounded.
    const QMargins m = frame();
    const int clientTwips = twips - int(std::lround((m.top() + m.bottom()) * twipsPerPixelY(this)));
    setProperty("forms_clientHeightTwips", clientTwips);
    setFixedHeight(toPixelsY(clientTwips, this));
}

void Form::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT activated();
}

void Form::closeEvent(QCloseEvent* e)
{
    // Only the window system sends spontaneous close events: the close box or system menu.
    if (e->spontaneous())
        closeBoxRequested(e);
    else
        closeRequested(e);
}

void Form::closeBoxRequested(QCloseEvent* e)
{
    closeRequested(e);
}

void Form::closeRequested(QCloseEvent* e)
{
    e->accept();
    unload(objectName());
}

} // namespace forms
