// Every sentence a failure is told with, in one place. They are written in English and marked for
// translation; the windows translate them in the context below, command-line tools use them as
// they are.
#pragma once

#include "settings/hotsync_error.h"

#include <string>
#include <string_view>

// Marks a text for translation without Qt (lupdate knows it as QT_TRANSLATE_NOOP).
#define ZELVANTA_TRANSLATE_NOOP(context, text) text

namespace zelvanta::settings
{

inline constexpr const char* MessageContext = "Failure";

// "WritePermanent": how programmers and logs name the operation.
std::string_view operationName(Operation operation);
// What the user reads first: "Zelvanta could not save a conduit's permanent setting."
const char* operationSentence(Operation operation);
// Why, with %1, %2, ... for the error's arguments.
const char* reasonSentence(Reason reason);
// What a window adds after it reloaded its rows because the conduits changed.
const char* reloadedAdvice();
// What a window adds when a failed write of an OK put back the ones made before it: %1 the number
// of conduits saved before the failure, %2 (where `someStay`) the names of those that stay changed.
const char* putBackSentence(bool someStay);
// Fills %1, %2, ... in `sentence` (English or translated, as UTF-8).
std::string fill(std::string sentence, const std::vector<std::string>& args);

} // namespace zelvanta::settings
