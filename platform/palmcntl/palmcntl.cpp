#include "platform/palmcntl/palmcntl.h"

#include "platform/palmcntl/store/failure.h"

#include "settings/hotsync.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"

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

    // The operation a failure concerns is named by the caller (settings/hotsync.cpp).
    Value invoke(std::int32_t dispId, CallKind kind, Args& args) final
    {
        return call(dispId, kind, args);
    }

protected:
    virtual Value call(std::int32_t dispId, CallKind kind, Args& args) = 0;

    // The message is built from the class name, the member number and the call kind; a put of
    // member 7, for example, ends "has no member 7 to set".
    [[noreturn]] void unknown(std::int32_t dispId, CallKind kind) const
    {
        fail(Reason::BadCall, {},
             std::string(libraryClassName(m_cls)) + " has no member " + std::to_string(dispId) +
                 (kind == CallKind::Method        ? " to call"
                  : kind == CallKind::PropertyPut ? " to set"
                                                  : " to read"));
    }

    // Every failure carries the store's path; args are the values the reason is about, and detail
    // is the explanation.
    [[noreturn]] void fail(Reason reason, std::vector<std::string> args = {},
                           const std::string& detail = {}) const
    {
        palmcntl::fail(reason, store().path(), std::move(args), QString::fromStdString(detail));
    }

    // Only an int32 alternative counts; the position is reported counting from one, so a missing i
    // = 0 reads "argument 1".
    std::int32_t intArg(const Args& args, std::size_t i) const
    {
        if (i < args.size()) {
            if (const auto* v = std::get_if<std::int32_t>(&args[i].value))
                return *v;
        }
        fail(Reason::BadCall, {},
             "argument " + std::to_string(i + 1) + " is missing or not a number");
    }

    // The element at an index the caller passed, or a failure that says what is there.
    template <class T>
    const T& at(const QVector<T>& items, std::int32_t i, Reason missing, const char* listed) const
    {
        // With three conduits installed, i = 3 fails with `missing` and the detail "index 3, 3
        // installed".
        if (i < 0 || i >= items.size())
            fail(missing, {std::to_string(i)},
                 "index " + std::to_string(i) + ", " + std::to_string(items.size()) + " " + listed);
        return items[i];
    }

    HotSyncStore& store() const { return *m_store; }
    const Snapshot& snapshot() const { return m_store->snapshot(); }

    // Names the creator spelled out from its packed identifier.
    [[noreturn]] void noConduit(std::int32_t creatorId) const
    {
        fail(Reason::NoSuchConduit, {unpackCreatorId(creatorId)});
    }

private:
    LibraryClass m_cls;
    std::shared_ptr<HotSyncStore> m_store;
};

// Read-only: any put or method call is refused before the member is matched.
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
        case dispid::UserManagerUserId: {
            const Snapshot& s = snapshot();
            // No user at all is reported as NoUsers, before the index is looked at.
            if (s.users.isEmpty())
                fail(Reason::NoUsers);
            return at(s.users, intArg(args, 0), Reason::NoSuchUser, "listed").id;
        }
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
            // Throws NoSuchUser before m_userId changes, so a failed Select keeps the earlier
            // selection.
            user(id); // must exist
            m_userId = id;
            return {};
        }
        if (dispId == dispid::UserDataName && kind == CallKind::PropertyGet)
            return user(selected()).name.toStdString();
        // Permanent and next-sync share one path; the member number only picks the ActionKind.
        if (dispId == dispid::UserDataPermanent || dispId == dispid::UserDataNextSync) {
            const ActionKind which =
                dispId == dispid::UserDataPermanent ? ActionKind::Permanent : ActionKind::NextSync;
            const std::int32_t creatorId = intArg(args, 0);
            const std::int32_t userId = selected();
            if (kind == CallKind::PropertyGet) {
                const Snapshot& current = snapshot();
                // Reads are refused for a creator that the current snapshot does not list; writes
                // leave that check to store().setAction.
                if (!current.conduitIndex.contains(creatorId))
                    noConduit(creatorId);
                return current.action(userId, creatorId, which);
            }
            if (kind == CallKind::PropertyPut) {
                const std::int32_t value = intArg(args, 1);
                // Only values isWritable accepts are stored; any other value fails with BadAction
                // and that value, whereas hotsyncctl's set stores any 32-bit value.
                if (!isWritable(SyncAction(value)))
                    fail(Reason::BadAction, {std::to_string(value)});
                store().setAction(userId, creatorId, which, value);
                return {};
            }
        }
        unknown(dispId, kind);
    }

private:
    std::int32_t selected() const
    {
        // Members that need a user fail with NoUserSelected until a Select has succeeded on this
        // object.
        if (!m_userId)
            fail(Reason::NoUserSelected);
        return *m_userId;
    }

    const StoredUser& user(std::int32_t id) const
    {
        for (const StoredUser& u : snapshot().users) {
            if (u.id == id)
                return u;
        }
        fail(Reason::NoSuchUser, {std::to_string(id)});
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
            return at(snapshot().conduits, intArg(args, 0), Reason::NoSuchConduit, "installed")
                .creatorId;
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
            // Load only records the identifier; Name looks the conduit up again and fails if it
            // has gone since.
            m_creatorId = creatorId;
            return std::int32_t(0);
        }
        // The creator's text is its identifier spelled out: nothing to read for it.
        if (kind == CallKind::PropertyGet && dispId == dispid::ConduitDataCreatorText) {
            if (!m_creatorId)
                fail(Reason::NoConduitLoaded);
            return unpackCreatorId(*m_creatorId);
        }
        if (kind == CallKind::PropertyGet && dispId == dispid::ConduitDataName)
            return loaded().name.toStdString();
        unknown(dispId, kind);
    }

private:
    // Looked up in the snapshot at each call, so a conduit removed after Load makes Name fail with
    // NoSuchConduit.
    const StoredConduit& loaded() const
    {
        if (!m_creatorId)
            fail(Reason::NoConduitLoaded);
        const Snapshot& s = snapshot();
        const auto it = s.conduitIndex.find(*m_creatorId);
        if (it == s.conduitIndex.end())
            noConduit(*m_creatorId);
        // conduitIndex maps a creator identifier to its position in conduits.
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
        // The argument must be present and a number, but its value is not used.
        intArg(args, 0);
        // Read before the presenter is checked, so a refused log is reported first.
        const HotSyncLog log = readHotSyncLog(store().logPath());
        if (!m_presenter)
            fail(Reason::BadCall, {}, "no way to present the HotSync log here");
        m_presenter(log);
        return {};
    }

private:
    // Bound to the presenter the library passed in create, so the library must outlive this
    // object.
    const LogPresenter& m_presenter;
};

} // namespace

namespace
{

// The writes of one decision, as one transaction on the store.
class StoreWrites final : public WriteScope
{
public:
    explicit StoreWrites(std::shared_ptr<HotSyncStore> store)
        : m_store(std::move(store)), m_writes(m_store->beginWrites())
    {
    }
    void commit() override { m_writes.commit(); }

private:
    std::shared_ptr<HotSyncStore> m_store; // outlives the writes
    // Declared after m_store, so the transaction begins once the store is held and ends before the
    // store is released.
    HotSyncStore::Writes m_writes;
};

} // namespace

PalmCntlLibrary::PalmCntlLibrary(QString configPath)
    : m_store(std::make_shared<HotSyncStore>(std::move(configPath)))
{
}

// Each call gives a fresh object with its own selection; all of them share m_store, so the store
// lives as long as the longest-lived one.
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
    // A class value outside the enumerators yields no object.
    return nullptr;
}

// Each scope begins its own transaction on the shared store.
std::unique_ptr<WriteScope> PalmCntlLibrary::beginWrites()
{
    return std::make_unique<StoreWrites>(m_store);
}

} // namespace zelvanta::palmcntl
