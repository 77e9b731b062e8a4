// What the HotSync configuration holds, as this process last read it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <cstdint>

namespace zelvanta::palmcntl
{

enum class ActionKind { Permanent, NextSync };

struct StoredUser {
    std::int32_t id = 0;
    QByteArray name; // as the HotSync side gave it
};

struct StoredConduit {
    std::int32_t creatorId = 0;
    QString creator; // exactly four characters, each within Latin-1
    QByteArray name; // as the HotSync side gave it
};

// What the store held at one moment, indexed.
struct Snapshot {
    QVector<StoredUser> users;
    QVector<StoredConduit> conduits;
    QHash<std::int32_t, int> conduitIndex; // CreatorId -> index
    // (user, CreatorId) -> code, one table per kind of action.
    QHash<quint64, std::int32_t> permanent;
    QHash<quint64, std::int32_t> next;
    bool fromFile = false;

    static quint64 slot(std::int32_t userId, std::int32_t creatorId)
    {
        return (quint64(quint32(userId)) << 32) | quint32(creatorId);
    }
    // The stored code, or -1 when none is stored.
    std::int32_t action(std::int32_t userId, std::int32_t creatorId, ActionKind kind) const
    {
        return (kind == ActionKind::Permanent ? permanent : next)
            .value(slot(userId, creatorId), -1);
    }
    bool hasUser(std::int32_t userId) const
    {
        for (const StoredUser& u : users) {
            if (u.id == userId)
                return true;
        }
        return false;
    }
};

// A creator ID as the HotSync side may name one: exactly four characters within Latin-1, none of
// them a control character (so that it can always be one field of one line).
inline bool isValidCreator(const QString& creator)
{
    if (creator.size() != 4)
        return false;
    for (QChar c : creator) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0xff)
            return false;
    }
    return true;
}

// What a HotSync applied to one conduit: its next-sync action, else its permanent one, else 0.
struct AppliedAction {
    QString creator;
    QByteArray name;
    std::int32_t action = 0;
};

} // namespace zelvanta::palmcntl
