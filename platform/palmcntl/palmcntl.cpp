#include "platform/palmcntl/palmcntl.h"

#include "settings/hotsync.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"

#include <QDir>
#include <QFile>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

// The common frame of the five classes: what is wrong with a call is said with its name.
class Object : public Dispatch
{
public:
    Object(LibraryClass cls, std::shared_ptr<HotSyncStore> store)
        : m_cls(cls), m_store(std::move(store))
    {
    }

    Value invoke(std::int32_t dispId, CallKind kind, Args& args) final
    {
        try {
            return call(dispId, kind, args);
        } catch (HotSyncError& e) {
            e.setOperation(operationOf(m_cls, dispId, kind));
            throw;
        }
    }

protected:
    virtual Value call(std::int32_t dispId, CallKind kind, Args& args) = 0;

    [[noreturn]] void unknown(std::int32_t dispId, CallKind kind) const
    {
        fail(std::string(libraryClassName(m_cls)) + " has no member " + std::to_string(dispId) +
             (kind == CallKind::Method        ? " to call"
              : kind == CallKind::PropertyPut ? " to set"
                                              : " to read"));
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw HotSyncError(Reason::LibraryFailed, {}, what, store().path().toStdString());
    }

    std::int32_t intArg(const Args& args, std::size_t i) const
    {
        if (i < args.size()) {
            if (const auto* v = std::get_if<std::int32_t>(&args[i].value))
                return *v;
        }
        fail("argument " + std::to_string(i + 1) + " is missing or not a number");
    }

    // The element at an index the caller passed, or a failure that says what is there.
    template <class T>
    const T& at(const QVector<T>& items, std::int32_t i, const char* what, const char* listed) const
    {
        if (i < 0 || i >= items.size())
            fail(std::string("no ") + what + " at index " + std::to_string(i) + " (" +
                 std::to_string(items.size()) + " " + listed + ")");
        return items[i];
    }

    HotSyncStore& store() const { return *m_store; }
    const Snapshot& snapshot() const { return m_store->snapshot(); }

    [[noreturn]] void noConduit(std::int32_t creatorId) const
    {
        fail("no conduit with creator ID \"" + unpackCreatorId(creatorId) + "\"");
    }

private:
    LibraryClass m_cls;
    std::shared_ptr<HotSyncStore> m_store;
};

class UserManager final : public Object
{
public:
    using Object::Object;

protected:
    Value call(std::int32_t dispId, CallKind kind, Args& args) override
    {
        if (kind != CallKind::PropertyGet)
            unknown(dispId, kind);
        switch (dispId) {
        case dispid::UserManagerCount:
            return std::int32_t(snapshot().users.size());
        case dispid::UserManagerUserId:
            return at(snapshot().users, intArg(args, 0), "desktop user", "listed").id;
        }
        unknown(dispId, kind);
    }
};

class UserData final : public Object
{
public:
    using Object::Object;

protected:
    Value call(std::int32_t dispId, CallKind kind, Args& args) override
    {
        if (dispId == dispid::UserDataSelect && kind == CallKind::Method) {
            const std::int32_t id = intArg(args, 0);
            user(id); // must exist
            m_userId = id;
            return {};
        }
        if (dispId == dispid::UserDataName && kind == CallKind::PropertyGet)
            return user(selected()).name.toStdString();
        if (dispId == dispid::UserDataPermanent || dispId == dispid::UserDataNextSync) {
            const ActionKind which =
                dispId == dispid::UserDataPermanent ? ActionKind::Permanent : ActionKind::NextSync;
            const std::int32_t creatorId = intArg(args, 0);
            const std::int32_t userId = selected();
            if (kind == CallKind::PropertyGet) {
                const Snapshot& current = snapshot();
                if (!current.conduitIndex.contains(creatorId))
                    noConduit(creatorId);
                return current.action(userId, creatorId, which);
            }
            if (kind == CallKind::PropertyPut) {
                const std::int32_t value = intArg(args, 1);
                if (value < 0 || value > 3)
                    fail("the action " + std::to_string(value) +
                         " cannot be stored; it must be 0 to 3");
                store().setAction(userId, creatorId, which, value);
                return {};
            }
        }
        unknown(dispId, kind);
    }

private:
    std::int32_t selected() const
    {
        if (!m_userId)
            fail("no desktop user is selected");
        return *m_userId;
    }

    const StoredUser& user(std::int32_t id) const
    {
        for (const StoredUser& u : snapshot().users) {
            if (u.id == id)
                return u;
        }
        fail("no desktop user with identifier " + std::to_string(id));
    }

    std::optional<std::int32_t> m_userId;
};

class ConduitManager final : public Object
{
public:
    using Object::Object;

protected:
    Value call(std::int32_t dispId, CallKind kind, Args& args) override
    {
        if (kind != CallKind::PropertyGet)
            unknown(dispId, kind);
        switch (dispId) {
        case dispid::ConduitManagerCount:
            return std::int32_t(snapshot().conduits.size());
        case dispid::ConduitManagerCreatorId:
            return at(snapshot().conduits, intArg(args, 0), "conduit", "installed").creatorId;
        }
        unknown(dispId, kind);
    }
};

class ConduitData final : public Object
{
public:
    using Object::Object;

protected:
    Value call(std::int32_t dispId, CallKind kind, Args& args) override
    {
        if (dispId == dispid::ConduitDataLoad && kind == CallKind::Method) {
            const std::int32_t creatorId = intArg(args, 0);
            // Usually just handed out by CreatorIdAt: the file is asked again only when the
            // conduit is not in what was last read. A removal shows at the next read of it.
            if (!store().lastRead().conduitIndex.contains(creatorId) &&
                !snapshot().conduitIndex.contains(creatorId))
                noConduit(creatorId);
            m_creatorId = creatorId;
            return std::int32_t(0);
        }
        // The creator's text is its identifier spelled out: nothing to read for it.
        if (kind == CallKind::PropertyGet && dispId == dispid::ConduitDataCreatorText) {
            if (!m_creatorId)
                fail("no conduit is loaded");
            return unpackCreatorId(*m_creatorId);
        }
        if (kind == CallKind::PropertyGet && dispId == dispid::ConduitDataName)
            return loaded().name.toStdString();
        unknown(dispId, kind);
    }

private:
    const StoredConduit& loaded() const
    {
        if (!m_creatorId)
            fail("no conduit is loaded");
        const Snapshot& s = snapshot();
        const auto it = s.conduitIndex.find(*m_creatorId);
        if (it == s.conduitIndex.end())
            fail("the conduit \"" + unpackCreatorId(*m_creatorId) + "\" is no longer installed");
        return s.conduits[*it];
    }

    std::optional<std::int32_t> m_creatorId;
};

class HotSyncApi final : public Object
{
public:
    HotSyncApi(std::shared_ptr<HotSyncStore> store, const LogPresenter& presenter)
        : Object(LibraryClass::HotSyncApi, std::move(store)), m_presenter(presenter)
    {
    }

protected:
    Value call(std::int32_t dispId, CallKind kind, Args& args) override
    {
        if (dispId != dispid::HotSyncApiShowLog || kind != CallKind::Method)
            unknown(dispId, kind);
        intArg(args, 0);
        const QString path = store().logPath();
        const QString text = readHotSyncLog(path);
        if (!m_presenter)
            fail("no way to present the HotSync log here");
        m_presenter(text, path);
        return {};
    }

private:
    const LogPresenter& m_presenter;
};

} // namespace

PalmCntlLibrary::PalmCntlLibrary(QString configPath)
    : m_store(std::make_shared<HotSyncStore>(std::move(configPath)))
{
}

std::unique_ptr<Dispatch> PalmCntlLibrary::create(LibraryClass cls)
{
    switch (cls) {
    case LibraryClass::UserManager:
        return std::make_unique<UserManager>(cls, m_store);
    case LibraryClass::UserData:
        return std::make_unique<UserData>(cls, m_store);
    case LibraryClass::ConduitManager:
        return std::make_unique<ConduitManager>(cls, m_store);
    case LibraryClass::ConduitData:
        return std::make_unique<ConduitData>(cls, m_store);
    case LibraryClass::HotSyncApi:
        return std::make_unique<HotSyncApi>(m_store, m_presenter);
    }
    return nullptr;
}

QString readHotSyncLog(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw HotSyncError(Reason::LogUnreadable, {}, file.errorString().toStdString(),
                           QDir::toNativeSeparators(path).toStdString());
    return QString::fromUtf8(file.readAll());
}

} // namespace zelvanta::palmcntl
