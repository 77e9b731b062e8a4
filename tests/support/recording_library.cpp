/*
 * Hands out one RecordingObject per library class; all of them share the RecordingLibrary. Each
 * call is appended to its calls list, offered to failWhen, then answered from the scripted user
 * and conduits. Writes to a conduit's actions change the scripted conduit itself, so later reads
 * and tests see them. A ConduitData object remembers the creator of its last LoadConduit, and its
 * text and name reads use it. RecordedScope logs how many calls had been made when a write scope
 * began, committed or was dropped.
 */
#include "tests/support/recording_library.h"

#include "settings/hotsync.h"
#include "settings/roster.h"

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::settings;

namespace zelvanta::testing
{

namespace
{

// Only bytes from 0x20 to 0x7E pass. Bytes of 0x80 and above fail one test or the other, whether
// char is signed or not.
bool printable(const std::string& s)
{
    for (char c : s) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

class RecordingObject : public Dispatch
{
public:
    RecordingObject(LibraryClass cls, RecordingLibrary& lib) : m_cls(cls), m_lib(lib) {}

    // The call is recorded before failWhen runs, so a failing call appears in the log and its text
    // in the error.
    Value invoke(std::int32_t dispId, CallKind kind, Args& args) override
    {
        // With keepCalls off, the list is cleared before the push, so it still holds the current
        // call for failWhen and for the unexpected-call message.
        if (!m_lib.keepCalls)
            m_lib.calls.clear();
        m_lib.calls.push_back({m_cls, dispId, kind, args});
        if (m_lib.failWhen && m_lib.failWhen(m_lib.calls.back()))
            throw HotSyncError(Reason::LibraryFailed, {},
                               "scripted failure in " + m_lib.calls.back().text());
        return answer(dispId, kind, args);
    }

private:
    std::int32_t intArg(const Args& args, std::size_t i) const
    {
        if (i >= args.size() || !std::holds_alternative<std::int32_t>(args[i].value))
            throw HotSyncError(Reason::LibraryFailed, {}, "double: missing number argument");
        return std::get<std::int32_t>(args[i].value);
    }

    // A cached place is used only after it is checked against the current list, because tests can
    // change the public conduits vector between calls.
    ScriptedConduit& byId(std::int32_t id)
    {
        // Where it was last found, if it is still there: long lists stay cheap to search.
        auto& conduits = m_lib.conduits;
        const auto known = m_lib.found.find(id);
        if (known != m_lib.found.end() && known->second < conduits.size() &&
            packCreatorId(conduits[known->second].creator) == id)
            return conduits[known->second];
        // Missed: the whole list indexed at once, or a load of n rows would search n times.
        // From the back, so that of two alike the first is found, as a search from the front.
        for (std::size_t i = conduits.size(); i-- > 0;)
            m_lib.found[packCreatorId(conduits[i].creator)] = i;
        const auto now = m_lib.found.find(id);
        if (now != m_lib.found.end() && now->second < conduits.size() &&
            packCreatorId(conduits[now->second].creator) == id)
            return conduits[now->second];
        throw HotSyncError(Reason::LibraryFailed, {},
                           "double: unknown creator " + unpackCreatorId(id));
    }

    Value answer(std::int32_t dispId, CallKind kind, Args& args)
    {
        // Creator IDs and indexes are int32, so the count is compared in that type.
        const auto n = std::int32_t(m_lib.conduits.size());
        switch (m_cls) {
        case LibraryClass::UserManager:
            if (dispId == dispid::UserManagerCount)
                return std::int32_t(1);
            if (dispId == dispid::UserManagerUserId) {
                // The script has exactly one user, so any index but 0 throws.
                if (intArg(args, 0) != 0)
                    throw HotSyncError(Reason::LibraryFailed, {}, "double: no such user");
                return m_lib.userId;
            }
            break;
        case LibraryClass::UserData:
            if (dispId == dispid::UserDataSelect)
                return {};
            if (dispId == dispid::UserDataName)
                return m_lib.userName;
            if (dispId == dispid::UserDataPermanent || dispId == dispid::UserDataNextSync) {
                ScriptedConduit& c = byId(intArg(args, 0));
                // Both actions share this path. A put stores argument 1 into the scripted conduit,
                // and a get returns the stored value.
                std::int32_t& slot = dispId == dispid::UserDataPermanent ? c.permanent : c.next;
                if (kind == CallKind::PropertyPut) {
                    slot = intArg(args, 1);
                    return {};
                }
                return slot;
            }
            break;
        case LibraryClass::ConduitManager:
            if (dispId == dispid::ConduitManagerCount)
                return n;
            if (dispId == dispid::ConduitManagerCreatorId) {
                const std::int32_t i = intArg(args, 0);
                // An index outside the list throws a library failure; the "last removed" roster
                // case depends on this.
                if (i < 0 || i >= n)
                    throw HotSyncError(Reason::LibraryFailed, {},
                                       "double: no conduit at index " + std::to_string(i));
                return packCreatorId(m_lib.conduits[std::size_t(i)].creator);
            }
            break;
        case LibraryClass::ConduitData:
            if (dispId == dispid::ConduitDataLoad) {
                // The creator text is kept per object, and the reads below use it.
                m_loaded = byId(intArg(args, 0)).creator;
                return std::int32_t(0);
            }
            if (dispId == dispid::ConduitDataCreatorText)
                return byId(packCreatorId(m_loaded)).creator;
            if (dispId == dispid::ConduitDataName)
                return byId(packCreatorId(m_loaded)).name;
            break;
        case LibraryClass::HotSyncApi:
            if (dispId == dispid::HotSyncApiShowLog) {
                m_lib.logShown.push_back("log " + std::to_string(intArg(args, 0)));
                return {};
            }
            break;
        }
        // A call that no case above answers, or whose class has no match, throws with that call's
        // text.
        throw HotSyncError(Reason::LibraryFailed, {},
                           "double: unexpected call " + m_lib.calls.back().text());
    }

    LibraryClass m_cls;
    RecordingLibrary& m_lib;
    // The creator of this object's last LoadConduit.
    std::string m_loaded;
};

} // namespace

// A by-reference number is shown as four characters only when all of them are printable, otherwise
// in decimal. For example, user ID 7 shows as "&7". Numbers passed by value are always decimal,
// and strings are quoted.
std::string RecordedCall::text() const
{
    std::string s = callName(cls, dispId, kind) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            s += ", ";
        if (args[i].byRef)
            s += "&";
        if (const auto* v = std::get_if<std::int32_t>(&args[i].value)) {
            const std::string creator = unpackCreatorId(*v);
            // By-reference numbers are creator IDs or user IDs; show IDs as text when they read as
            // one.
            s += (args[i].byRef && printable(creator)) ? creator : std::to_string(*v);
        } else if (const auto* t = std::get_if<std::string>(&args[i].value)) {
            s += "\"" + *t + "\"";
        }
    }
    return s + ")";
}

// Each object keeps a reference to this library, so the library must outlive the objects it
// created.
std::unique_ptr<Dispatch> RecordingLibrary::create(LibraryClass cls)
{
    return std::make_unique<RecordingObject>(cls, *this);
}

std::vector<std::string> RecordingLibrary::callTexts() const
{
    std::vector<std::string> out;
    for (const auto& c : calls)
        out.push_back(c.text());
    return out;
}

std::vector<std::string> RecordingLibrary::writeTexts() const
{
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.kind == CallKind::PropertyPut)
            out.push_back(c.text());
    }
    return out;
}

// The first conduit whose creator matches exactly is returned; with no match, the call throws.
ScriptedConduit& RecordingLibrary::conduit(const std::string& creator)
{
    for (auto& c : conduits) {
        if (c.creator == creator)
            return c;
    }
    throw HotSyncError(Reason::LibraryFailed, {}, "double: no scripted conduit " + creator);
}

std::vector<ScriptedConduit> numberedConduits(int n, std::int32_t permanent, std::int32_t next)
{
    std::vector<ScriptedConduit> out;
    for (int i = 0; i < n; ++i) {
        // "c000" to "c999", then "d" and three base-36 digits: unique up to 47,656.
        static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::string creator;
        if (i < 1000) {
            // For i below 1000, the name is "c" and three decimal digits.
            creator = {'c', Digits[i / 100], Digits[i / 10 % 10], Digits[i % 10]};
        } else {
            // From 1000, i - 1000 is written in three base-36 digits, which gives 46,656 more
            // names. For i = 40000: k = 39000, which gives 30, 3 and 12, so "du3c". Past 47,656, k
            // wraps and names repeat.
            const int k = (i - 1000) % (36 * 36 * 36);
            creator = {'d', Digits[k / 1296], Digits[k / 36 % 36], Digits[k % 36]};
        }
        out.push_back({creator, "Conduit " + std::to_string(i), permanent, next});
    }
    return out;
}

namespace
{

// A scope not committed before it is destroyed, for example when an exception leaves it, is logged
// as "dropped". With keepCalls off, the count it logs is at most 1.
class RecordedScope : public WriteScope
{
public:
    explicit RecordedScope(RecordingLibrary& lib) : m_lib(lib)
    {
        m_lib.scopes.push_back("begin " + std::to_string(m_lib.calls.size()));
    }
    ~RecordedScope() override
    {
        if (!m_committed)
            m_lib.scopes.push_back("dropped " + std::to_string(m_lib.calls.size()));
    }
    void commit() override
    {
        m_committed = true;
        m_lib.scopes.push_back("commit " + std::to_string(m_lib.calls.size()));
    }

private:
    RecordingLibrary& m_lib;
    bool m_committed = false;
};

} // namespace

std::unique_ptr<WriteScope> RecordingLibrary::beginWrites()
{
    return std::make_unique<RecordedScope>(*this);
}

} // namespace zelvanta::testing
