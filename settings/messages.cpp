/*
 * Turns the error enums into text. operationName gives the bare operation identifier for logs.
 * operationSentence and reasonSentence give the English sentences a user reads, and fill puts an
 * error's arguments into a sentence's %1 to %9. HotSyncError::compose joins operationName,
 * reasonSentence and fill into what(), while windows may translate a sentence in the "Failure"
 * context before filling it. ZELVANTA_TRANSLATE_NOOP expands to the literal alone, so each
 * sentence function returns a static English string that lives as long as the program.
 */
#include "settings/messages.h"

namespace zelvanta::settings
{

// Unknown and any value outside the enum give an empty view. compose only calls this when the
// operation is not Unknown, so its "failed:" prefix never starts with an empty name.
std::string_view operationName(Operation operation)
{
    switch (operation) {
    case Operation::Unknown:
        break;
    case Operation::UserCount:
        return "UserCount";
    case Operation::UserIdAt:
        return "UserIdAt";
    case Operation::SelectUser:
        return "SelectUser";
    case Operation::UserName:
        return "UserName";
    case Operation::ConduitCount:
        return "ConduitCount";
    case Operation::CreatorIdAt:
        return "CreatorIdAt";
    case Operation::LoadConduit:
        return "LoadConduit";
    case Operation::CreatorIdText:
        return "CreatorIdText";
    case Operation::ConduitName:
        return "ConduitName";
    case Operation::ReadPermanent:
        return "ReadPermanent";
    case Operation::WritePermanent:
        return "WritePermanent";
    case Operation::ReadNextSync:
        return "ReadNextSync";
    case Operation::WriteNextSync:
        return "WriteNextSync";
    case Operation::ShowLog:
        return "ShowLog";
    }
    return {};
}

// Operations are grouped by what the user was doing, so several share one sentence: UserCount and
// UserIdAt both say the users could not be read.
const char* operationSentence(Operation operation)
{
    switch (operation) {
    case Operation::UserCount:
    case Operation::UserIdAt:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "Zelvanta could not read the desktop users.");
    case Operation::SelectUser:
    case Operation::UserName:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "Zelvanta could not select the desktop user.");
    case Operation::ConduitCount:
    case Operation::CreatorIdAt:
        return ZELVANTA_TRANSLATE_NOOP("Failure",
                                       "Zelvanta could not read the list of installed conduits.");
    case Operation::LoadConduit:
    case Operation::CreatorIdText:
    case Operation::ConduitName:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "Zelvanta could not read a conduit's name.");
    case Operation::ReadPermanent:
    case Operation::ReadNextSync:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "Zelvanta could not read a conduit's settings.");
    case Operation::WritePermanent:
        return ZELVANTA_TRANSLATE_NOOP("Failure",
                                       "Zelvanta could not save a conduit's permanent setting.");
    case Operation::WriteNextSync:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "Zelvanta could not save a conduit's setting for the next HotSync.");
    case Operation::ShowLog:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "Zelvanta could not show the HotSync log.");
    case Operation::Unknown:
        break;
    }
    // Unknown, and any value the switch does not name, reach this generic sentence, so the result
    // is never null.
    return ZELVANTA_TRANSLATE_NOOP("Failure", "Zelvanta could not reach the HotSync software.");
}

// The placeholders here match the argument lists given beside each Reason in hotsync_error.h. A %n
// with no argument is kept as written, because fill leaves it alone.
const char* reasonSentence(Reason reason)
{
    switch (reason) {
    case Reason::LibraryFailed:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "The HotSync control library reported an error.");
    case Reason::NoAnswer:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync control library gave an answer of the wrong kind.");
    case Reason::BadCall:
        return ZELVANTA_TRANSLATE_NOOP("Failure",
                                       "The HotSync control library does not support this call.");
    case Reason::NoSuchUser:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "There is no desktop user %1.");
    case Reason::NoUserSelected:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "No desktop user is selected.");
    case Reason::NoSuchConduit:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "No conduit \"%1\" is installed.");
    case Reason::NoConduitLoaded:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "No conduit is loaded.");
    case Reason::BadAction:
        // %1 is the refused code; 0 to 3 is the range isWritable accepts.
        return ZELVANTA_TRANSLATE_NOOP("Failure",
                                       "The action %1 cannot be stored; it must be 0 to 3.");
    case Reason::NotInstalled:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync control library is not installed on this computer.");
    case Reason::Unreadable:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "The HotSync configuration cannot be read.");
    case Reason::Unwritable:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "The HotSync configuration cannot be written.");
    case Reason::ReadOnly:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync configuration cannot be written: it is read-only here.");
    case Reason::DiskFull:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync configuration cannot be written: the disk is full.");
    // %1 is a count of seconds: args {"10"} gives "…locked for more than 10 seconds."
    case Reason::Busy:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync configuration is busy: another program has kept it locked for "
                       "more than %1 seconds. Try again in a moment.");
    case Reason::NotAStore:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "This file is not a HotSync configuration; it was left as it is.");
    case Reason::NewerVersion:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure",
            "The HotSync configuration was written by a newer version; it was left as it "
            "is.");
    case Reason::Damaged:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "The HotSync configuration is damaged.");
    case Reason::Unparsable:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync configuration cannot be parsed; it was left as it is.");
    case Reason::LogUnreadable:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "The HotSync log cannot be read.");
    case Reason::LogUnwritable:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "The HotSync log cannot be written.");
    case Reason::ConduitRemoved:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync conduits changed while this window was open: \"%1\" (%2) is no "
                       "longer installed.");
    // %3 is the row's place counted from 1. RowConduits::creatorIdAt passes index + 1, so row
    // index 2 reads "place 3".
    case Reason::ConduitMoved:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync conduits changed while this window was open: \"%1\" (%2) is no "
                       "longer at place %3; \"%4\" is there now.");
    case Reason::ConduitExists:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "The conduit \"%1\" is already installed.");
    case Reason::NoUsers:
        return ZELVANTA_TRANSLATE_NOOP("Failure",
                                       "The HotSync configuration lists no desktop user.");
    case Reason::Exposed:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync configuration was left alone: another user could change it.");
    case Reason::LogExposed:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync log was left alone: another user could change it.");
    case Reason::SyncNotLogged:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure",
            "The HotSync took place, but its lines could not be added to the HotSync log.");
    case Reason::ComUnavailable:
        return ZELVANTA_TRANSLATE_NOOP("Failure",
                                       "Windows could not prepare the HotSync control library.");
    case Reason::NotRegistered:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync control library is not installed on this computer: no type "
                       "library named %1 is registered. Install the HotSync software, or name "
                       "its classes in %2.");
    case Reason::NotTheLibrary:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The type library %1 has no class %2; this is not the HotSync control "
                       "library Zelvanta knows.");
    case Reason::BadClassId:
        // The class ID after %3= is only the sample format the sentence shows; %3 names the class
        // the variable's entry was meant for.
        return ZELVANTA_TRANSLATE_NOOP("Failure", "%1: \"%2\" does not give a class ID (such as "
                                                  "%3={01234567-89AB-CDEF-0123-456789ABCDEF}).");
    case Reason::UnknownClass:
        return ZELVANTA_TRANSLATE_NOOP("Failure", "%1: \"%2\" is none of UserManager, UserData, "
                                                  "ConduitManager, ConduitData, HotSyncApi.");
    case Reason::CannotCreate:
        return ZELVANTA_TRANSLATE_NOOP("Failure",
                                       "The HotSync control library's class %1 cannot be created.");
    // %1 appears twice, and fill replaces every occurrence. So args {"32", "64"} put 32 in both
    // places and 64 for %2.
    case Reason::WrongBitness:
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "The HotSync control library on this computer is installed for %1-bit "
                       "programs only, and this Zelvanta is a %2-bit program. Install the "
                       "%1-bit Zelvanta instead.");
    }
    // Reached only for a value outside the enum; it reuses the LibraryFailed sentence.
    return ZELVANTA_TRANSLATE_NOOP("Failure", "The HotSync control library reported an error.");
}

// Has no placeholders, so it can be shown without fill.
const char* reloadedAdvice()
{
    return ZELVANTA_TRANSLATE_NOOP(
        "Failure", "Nothing was saved. The window now lists the conduits as they are, with your "
                   "choices kept for those still installed: check them and press OK again.");
}

// Only the someStay sentence has %2. With someStay false, a second argument passed to fill is
// simply not used.
const char* putBackSentence(bool someStay)
{
    if (someStay)
        return ZELVANTA_TRANSLATE_NOOP(
            "Failure", "Conduits saved before the failure: %1. They were put back as they were, "
                       "except these, which stay changed: %2. Your choices are still shown: "
                       "press OK to try again.");
    return ZELVANTA_TRANSLATE_NOOP(
        "Failure", "Conduits saved before the failure: %1. They were put back as they were, so "
                   "nothing of this OK was kept. Your choices are still shown: press OK to try "
                   "again.");
}

// Builds a fresh string from the sentence and leaves the sentence itself unchanged. Taking it by
// value lets a caller hand over a translated string it no longer needs.
std::string fill(std::string sentence, const std::vector<std::string>& args)
{
    // One pass, so that an argument holding "%2" is never filled in itself.
    std::string out;
    out.reserve(sentence.size());
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        const char c = sentence[i];
        // Only a single digit 1 to 9 after % counts as a placeholder, so at most nine arguments
        // can be placed. "%10" fills %1 and keeps the 0, while "%0" or a trailing % stays as
        // written.
        if (c == '%' && i + 1 < sentence.size() && sentence[i + 1] >= '1' &&
            sentence[i + 1] <= '9') {
            // Maps '1' to index 0, so "%3" reads args[2].
            const std::size_t n = std::size_t(sentence[i + 1] - '1');
            // A placeholder with no argument, such as %3 with only two args, falls through and its
            // % is copied as an ordinary character.
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        // Copies byte by byte, so UTF-8 in the sentence passes through unchanged. A '%' byte never
        // occurs inside a multibyte UTF-8 character, so no character is split.
        out += c;
    }
    return out;
}

} // namespace zelvanta::settings
