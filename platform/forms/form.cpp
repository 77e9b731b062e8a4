#include "platform/forms/form.h"

#include "platform/forms/native_frame.h"
#include "platform/forms/registry.h"
#include "platform/forms/rows.h"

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
#include <utility>

namespace zelvanta::forms
{

Form::Form(Registry& windows, const QString& name, const TwipsRect& client, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_windows(windows)
{
    setObjectName(name);
    setAttribute(Qt::WA_QuitOnClose, false);
    const QRect r = toPixels(client, this);
    m_designedPlace = r.topLeft();
    m_designedWidth = r.width();
    m_designedHeightTwips = client.height;
    setFixedWidth(r.width());
    setClientHeightTwips(client.height);
    // The client area's place, never the frame's: asked for so, the window manager puts the
    // frame around the client area where it stands, whatever its caption bar's height.
    setGeometry(QRect(m_designedPlace, size()));
    // Made first, so every designed control lies in front of it.
    m_rowsPane = new RowsPane(this);
    m_rowsPane->setObjectName(QStringLiteral("rows"));
    m_rowsPane->setGeometry(rect());
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { followFocus(now); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        // Away to another program and back says nothing about where the focus was.
        if (now && now != windowHandle())
            m_awayToOwn = ownsWindow(now);
    });
}

Form::~Form()
{
    m_rowsPane->dropStackedRows();
}

QWidget* Form::rowsPane() const
{
    return m_rowsPane;
}

bool Form::ownsWindow(const QWindow* w) const
{
    const QWindow* self = windowHandle();
    for (; self && w; w = w->transientParent()) {
        if (w->transientParent() == self)
            return true;
    }
    return false;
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

namespace
{

QMargins reportedFrame(const QWidget* w)
{
    // The offscreen platform reports a small frame, an X display without a window manager none.
    // A window not made yet has none: made now, it would be made before its place is set.
    const QWindow* handle = w->windowHandle();
    // Qt's margins on Windows can fall short of the frame drawn (under Wine by 4 pixels at the
    // bottom): the window's own rectangles say it exactly.
    if (const QMargins native = nativeFrame(w); !native.isNull())
        return native;
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

bool Form::frameReported() const
{
    return !reportedFrame(this).isNull();
}

QMargins Form::frame() const
{
    // One window manager draws much the same frame around every window of the program, so the
    // last one reported is the best guess for a window not yet framed.
    const QMargins reported = reportedFrame(this);
    if (!reported.isNull()) {
        m_windows.setLastFrame(reported);
        return reported;
    }
    if (!m_windows.lastFrame().isNull())
        return m_windows.lastFrame();
    // No window manager yet, or none at all.
    const int border = toPixelsX(ClassicBorderTwips, this);
    return {border, toPixelsY(ClassicCaptionTwips + ClassicBorderTwips, this), border,
            toPixelsY(ClassicBorderTwips, this)};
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

// The designs place controls from the outer bottom edge of a classic frame. Measured from the
// frame actually drawn, a taller caption bar (GNOME's is 37 pixels) would cut off the controls at
// the bottom; the client area gets the designed height and the real frame goes around it.
int Form::outerHeightTwips() const
{
    return clientHeightTwips() + ClassicFrameHeightTwips;
}

void Form::setOuterHeightTwips(int twips)
{
    setClientHeightTwips(twips - ClassicFrameHeightTwips);
}

int Form::availableOuterHeightTwips() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return INT_MAX / 2;
    const QMargins m = frame();
    const int clientPixels = s->availableGeometry().height() - m.top() - m.bottom();
    return int(std::lround(clientPixels * twipsPerPixelY(this))) + ClassicFrameHeightTwips;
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
    // Hidden, the window is placed when it is shown. Shown and framed, it stays where it is as
    // far as the screen allows; until framed it keeps its designed place.
    if (isVisible())
        placeClient(m_awaitingFrame ? shownPlace() : onScreen(geometry().topLeft()));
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

QPoint Form::onScreen(QPoint client) const
{
    const QScreen* s = screen();
    if (!s)
        return client;
    // Frame included: a window taller than the space below its place moves up; where it does
    // not fit at all, its caption bar stays reachable.
    const QRect avail = s->availableGeometry();
    const QMargins m = frame();
    const int left = std::max(avail.left() + m.left(),
                              std::min(client.x(), avail.right() + 1 - m.right() - width()));
    const int top = std::max(avail.top() + m.top(),
                             std::min(client.y(), avail.bottom() + 1 - m.bottom() - height()));
    return {left, top};
}

QPoint Form::shownPlace() const
{
    return onScreen(m_designedPlace);
}

void Form::placeClient(QPoint client)
{
    // Always the client area's place: a frame position is only as good as the frame Qt last
    // heard of, and a window manager that reports it late or differs from it moved windows by
    // the caption bar's height, or into the screen's corner.
    if (geometry().topLeft() != client)
        setGeometry(QRect(client, size()));
}

void Form::setVisible(bool visible)
{
    // Every show puts the window at its designed place, the first as the tenth (back from
    // minimized, a window is not shown again and stays where the user left it). Set before the
    // window is made and mapped: a place set by frame, as a change of window flags does, would
    // stay so.
    if (visible && !isVisible()) {
        m_awaitingFrame = true;
        setGeometry(QRect(shownPlace(), size()));
        // Every show starts on the same control, so Enter does what the bold button says
        // and not what the focus was left on last time.
        if (QWidget* first = firstFocus()) {
            first->setFocus();
            followFocus(first); // before the window is active, no focus change is reported
        }
    }
    QWidget::setVisible(visible);
    // Where the frame is known by now, rows too many for the screen fit it before the first paint.
    if (visible)
        refitToFrame();
}

void Form::refitToFrame()
{
    // Only rows too many for the screen depend on the frame drawn.
    if (m_fitted && frame() != m_fittedFrame)
        fitRows(m_fit);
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
        if (isVisible() && !m_frameCheckQueued) {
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
    if (!isVisible())
        return;
    refitToFrame();
    // The place chosen at the show guessed the frame; with the real one known, the designed
    // place is kept inside the screen again. Once only, so a window the user moved stays there.
    if (m_awaitingFrame && frameReported()) {
        placeClient(shownPlace());
        m_awaitingFrame = false;
    }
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
    // Back from a window of its own (a message about it) is no new activation: the failure the
    // message told would only be told again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() &&
        !std::exchange(m_awayToOwn, false))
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
    // A window made outside the registry leaves the one of its name alone.
    if (m_windows.find(objectName()) == this)
        m_windows.unload(objectName());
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
