#include "form.h"

#include "windows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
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
    setFixedWidth(r.width());
    setClientHeightTwips(client.height);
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
    // from the outer edge and expect a classic frame (a 19-pixel caption bar and 4-pixel
    // borders at 96 DPI): assuming none would push bottom-anchored buttons onto the rows, and a
    // taller one would push them off the bottom.
    const double scale = logicalDpiY() / 96.0;
    const int border = qRound(4 * scale);
    const int caption = qRound(19 * scale);
    return {border, caption + border, border, border};
}

int Form::clientHeightTwips() const
{
    return m_clientHeightTwips;
}

void Form::setClientHeightTwips(int twips)
{
    m_clientHeightTwips = twips;
    setFixedHeight(toPixelsY(twips, this));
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
    setClientHeightTwips(clientTwips);
}

void Form::keyPressEvent(QKeyEvent* e)
{
    // Enter presses the default button, as in a dialog.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            for (QPushButton* b : findChildren<QPushButton*>()) {
                if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return;
                }
            }
        }
    }
    QWidget::keyPressEvent(e);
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
