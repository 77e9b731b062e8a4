// A designed window: client area placed and sized in twips, heights set as outer heights.
// Outer heights are those of the classic frame the designs were drawn with; whatever frame the
// window manager draws goes around the client area, which keeps its designed place and size.
#pragma once

#include "platform/forms/twips.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QScrollArea;
class QWindow;

namespace zelvanta::forms
{

class Registry;
class RowsPane;

// How a window that lists rows fits itself to them.
struct RowsFit {
    // The rows need more room than the designed client area gives.
    bool grow = false;
    // The last row's bottom edge, and the room from there to the window's outer bottom edge.
    int rowsBottom = 0;
    int below = 0;
    // Controls kept 500 twips above the outer bottom edge; the rows end above the highest.
    QList<QWidget*> anchored;
    // Whether they are anchored when the window keeps its designed size too.
    bool anchorDesigned = true;
    // Where the rows start, and the left edge of the controls to their right (the window's
    // width when there are none): the area that scrolls when the screen is too short.
    int rowsTop = 0;
    int rowsRight = 0;
};

class Form : public QWidget
{
    Q_OBJECT
public:
    // `name` is the window's name in `windows` and its objectName.
    Form(Registry& windows, const QString& name, const TwipsRect& client,
         QWidget* parent = nullptr);
    ~Form() override;

    void setVisible(bool visible) override;

    // The classic frame the designs measure from: a 19-pixel caption bar and 4-pixel borders at
    // 96 DPI, 405 twips from top to bottom.
    static constexpr int ClassicCaptionTwips = 285;
    static constexpr int ClassicBorderTwips = 60;
    static constexpr int ClassicFrameHeightTwips = ClassicCaptionTwips + 2 * ClassicBorderTwips;

    // The frame (caption bar and borders) that the window system draws, in pixels: as reported,
    // else as last reported for another window, else the classic frame.
    QMargins frame() const;
    // Outer height in twips with the classic frame: the client area's height plus 405, whatever
    // frame the window system draws.
    int outerHeightTwips() const;
    void setOuterHeightTwips(int twips);
    int clientHeightTwips() const;
    void setClientHeightTwips(int twips);
    // The tallest outer height (with the classic frame) whose client area, inside the frame the
    // window system draws, fits the screen's available area.
    int availableOuterHeightTwips() const;
    // Where the client area goes when the window is shown: its designed place, moved only as far
    // as the frame needs to lie inside the screen's available area.
    QPoint shownPlace() const;

    // Row controls are made in here, in the window's client coordinates, so that rows too many
    // for the screen can scroll.
    QWidget* rowsPane() const;
    // Fits the window to its rows; done again whenever the window system reports a new frame.
    void fitRows(const RowsFit& fit);

    // The program's windows: how this one reaches the others by name.
    Registry& windows() const { return m_windows; }
    // Runs a handler behind the error boundary; a failure is shown over this window when it is
    // visible. Returns false when the handler failed.
    bool guarded(const std::function<void()>& handler);

    // The button that Esc presses.
    void setCancelButton(QAbstractButton* button) { m_cancel = button; }
    // The control that has the keyboard whenever the window is shown (none: Qt's choice).
    virtual QWidget* firstFocus() const { return nullptr; }

Q_SIGNALS:
    // The window became the active window of the program, other than by coming back from a
    // window of its own (such as a message box over it).
    void activated();

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Esc: presses the cancel button where there is one.
    virtual void escapePressed();
    // The close box or the system menu asked to close (the default unloads the window).
    virtual void closeBoxRequested(QCloseEvent* e);
    // The program or the session asked to close (the default unloads the window).
    virtual void closeRequested(QCloseEvent* e);

private:
    void scrollRows(int top, int bottom, int right);
    void stopScrolling();
    bool frameReported() const;
    QPoint onScreen(QPoint client) const;
    void placeClient(QPoint client);
    void followFocus(QWidget* now);
    void followFrame();
    void refitToFrame();
    // `w` is one of this window's own: shown over it, as a message box is.
    bool ownsWindow(const QWindow* w) const;

    Registry& m_windows;
    int m_clientHeightTwips = 0; // kept in twips: pixels would round
    int m_designedHeightTwips = 0;
    int m_designedWidth = 0;
    QPoint m_designedPlace; // of the client area, in pixels
    RowsPane* m_rowsPane = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QAbstractButton> m_cancel;
    QPointer<QPushButton> m_default; // the designed default button
    RowsFit m_fit;
    bool m_fitted = false;
    bool m_frameCheckQueued = false;
    // Shown, and the window manager has not reported its frame yet.
    bool m_awaitingFrame = false;
    QMargins m_fittedFrame;
    // The focus went from here to a window of this one's own.
    bool m_awayToOwn = false;
};

// Restores a window from minimized, shows it, raises it and gives it the keyboard.
void bringForward(QWidget* window);

} // namespace zelvanta::forms
