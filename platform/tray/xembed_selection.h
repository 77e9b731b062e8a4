// The owner of the XEmbed tray's selection on this X display, followed through XFixes: the X
// server says when it changes, so a program that waits for a tray asks nothing while it idles.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace zelvanta::tray
{

class XEmbedSelection : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Starts following at once; on a display without XFixes, or off X11, following() is false.
    explicit XEmbedSelection(QObject* parent = nullptr);
    ~XEmbedSelection() override;

    bool following() const { return m_atom != 0; }
    // A tray owns the selection now, as the last event told.
    bool owned() const { return m_owned; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void ownedChanged(bool owned);

private:
    std::uint32_t m_atom = 0;
    std::uint8_t m_notifyEvent = 0;
    bool m_owned = false;
};

} // namespace zelvanta::tray
