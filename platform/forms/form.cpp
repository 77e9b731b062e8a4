#include "platform/forms/form.h"

#include "platform/forms/registry.h"

#include <QAbstractButton>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zelvanta::forms
{

Form::Form(const QString& name, const TwipsRect& client, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setAttribute(Qt::WA_QuitOnClose, false);
    const QRect r = toPixels(client, this);
    move(r.topLeft());
    m_designedWidth = r.width();
    m_designedHeightTwips = client.height;
    setFixedWidth(r.width());
    setClientHeightTwips(client.height);
    // Made first, so every designed control lies in front of it.
    m_rowsPane = new QWidget(this);
    m_rowsPane->setObjectName(QStringLiteral("rows"));
    m_rowsPane->setGeometry(rect());
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { followFocus(now); });
}

void Form::followFocus(QWidget* now)
{
    if (!now || now->window() != this)
        return;
    // As in a dialog, the focused button shows that it takes Enter; away from the buttons
    // the designed default button does again.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    if (!m_default) {
        for (QPushButton* b : buttons) {
            if (b->isDefault())
                m_default = b;
        }
    }
    auto* focused = qobject_cast<QPushButton*>(now);
    QPushButton* takesEnter = focused && focused->autoDefault() ? focused : m_default.data();
    for (QPushButton* b : buttons)
        b->setDefault(b == takesEnter);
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

int Form::availableOuterHeightTwips() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int pixels = s ? s->availableGeometry().height() : INT_MAX / 16;
    return int(std::lround(pixels * twipsPerPixelY(this)));
}

void Form::fitRows(const RowsFit& fit)
{
    m_fit = fit;
    m_fitted = true;
    m_fittedFrame = frame();
    bool scroll = false;
    int h = 0;
    if (fit.grow) {
        h = fit.rowsBottom + fit.below;
        // Taller than the screen: the window takes what there is and its rows scroll.
        if (h > availableOuterHeightTwips()) {
            h = availableOuterHeightTwips();
            scroll = true;
        }
        setOuterHeightTwips(h);
    } else {
        setClientHeightTwips(m_designedHeightTwips);
        h = outerHeightTwips();
    }
    int anchoredTop = INT_MAX;
    for (QWidget* w : fit.anchored) {
        if (fit.grow || fit.anchorDesigned)
            moveTop(w, h - (designed(w).height + 500));
        anchoredTop = std::min(anchoredTop, designed(w).top);
    }
    if (scroll)
        scrollRows(fit.rowsTop, anchoredTop - 100, fit.rowsRight);
    else
        stopScrolling();
    keepOnScreen();
}

void Form::scrollRows(int top, int bottom, int right)
{
    // The scroll bar goes between the rows and the controls to their right, which move over
    // by its width with the window's right edge.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setFixedWidth(m_designedWidth + bar);
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c != m_rowsPane && c != m_scroll && !c->isWindow() && designed(c).left >= right)
            setShiftX(c, bar);
    }
    if (!m_scroll) {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("rowsScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new QWidget;
        m_scroll->setWidget(content);
        m_rowsPane->setParent(content);
        m_rowsPane->show();
        // A row reached by the keyboard comes into view.
        connect(qApp, &QApplication::focusChanged, m_scroll, [this](QWidget*, QWidget* now) {
            if (now && m_rowsPane->isAncestorOf(now))
                m_scroll->ensureWidgetVisible(now, 0, toPixelsY(100, this));
        });
    }
    const int topPx = toPixelsY(top, this);
    const int rowsBottomPx = toPixelsY(m_fit.rowsBottom + 100, this);
    const int rightPx = toPixelsX(right, this);
    m_scroll->setGeometry(0, topPx, rightPx + bar, toPixelsY(bottom, this) - topPx);
    m_scroll->widget()->resize(rightPx, rowsBottomPx - topPx);
    // The pane keeps the window's coordinates: the part above the first row lies outside.
    m_rowsPane->setGeometry(0, -topPx, rightPx, rowsBottomPx);
    m_scroll->show();
}

void Form::stopScrolling()
{
    if (!m_scroll)
        return;
    m_rowsPane->setParent(this);
    m_rowsPane->setGeometry(rect());
    m_rowsPane->lower();
    m_rowsPane->show();
    delete m_scroll;
    m_scroll = nullptr;
    setFixedWidth(m_designedWidth);
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        setShiftX(c, 0);
}

void Form::keepOnScreen()
{
    const QScreen* s = screen();
    if (!s)
        return;
    // Frame included: a window taller than the space below its place moves up, one placed
    // above the screen's top comes down.
    const QRect avail = s->availableGeometry();
    const QMargins m = frame();
    const int outerWidth = width() + m.left() + m.right();
    const int outerHeight = height() + m.top() + m.bottom();
    const int left = std::max(avail.left(), std::min(x(), avail.right() + 1 - outerWidth));
    const int top = std::max(avail.top(), std::min(y(), avail.bottom() + 1 - outerHeight));
    if (QPoint(left, top) != pos())
        move(left, top);
}

bool Form::event(QEvent* e)
{
    const bool done = QWidget::event(e);
    // The window manager reports its frame once it has framed the window, which need not move
    // or activate it afterwards: look again whenever the window is shown, moved, activated or
    // painted. Heights measured from the outer edge follow the frame.
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::Paint:
        if (m_fitted && isVisible() && !m_frameCheckQueued) {
            // Not from inside the event: a paint must not resize the window it paints.
            m_frameCheckQueued = true;
            QMetaObject::invokeMethod(this, &Form::followFrame, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return done;
}

void Form::followFrame()
{
    m_frameCheckQueued = false;
    if (!m_fitted || !isVisible())
        return;
    if (frame() != m_fittedFrame) {
        fitRows(m_fit);
        return;
    }
    // A place asked for before the window manager framed the window can leave the caption bar
    // above the screen, where no one can reach it to move the window back; X tells the real
    // place only afterwards. Nobody can drag a window there, so this never undoes a user's move.
    const QScreen* s = screen();
    if (s && frameGeometry().top() < s->availableGeometry().top())
        keepOnScreen();
}

void Form::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!m_scroll)
        m_rowsPane->setGeometry(rect());
}

void Form::keyPressEvent(QKeyEvent* e)
{
    // A focused button takes Enter itself (every button is an auto-default one); elsewhere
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
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        escapePressed();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Form::escapePressed()
{
    if (m_cancel && m_cancel->isVisible() && m_cancel->isEnabled())
        m_cancel->click();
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
    if (Registry* r = registryOf(this))
        r->unload(objectName());
}

Registry& Form::windows() const
{
    Registry* r = registryOf(this);
    Q_ASSERT(r);
    return *r;
}

bool Form::guarded(const std::function<void()>& handler)
{
    return windows().guarded(isVisible() ? this : nullptr, handler);
}

void bringForward(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace zelvanta::forms
