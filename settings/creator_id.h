// A conduit's creator ID: four bytes, packed into one 32-bit number first byte highest, as the
// HotSync software passes it ("memo" <-> 0x6D656D6F). The one rule for the library's callers and
// for the stores that keep the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvanta::settings
{

// The first four bytes of `fourChars`; fewer are packed as they are.
constexpr std::int32_t packCreatorId(std::string_view fourChars)
{
    std::uint32_t v = 0;
    for (char c : fourChars.substr(0, 4))
        v = (v << 8) | static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(v);
}

inline std::string unpackCreatorId(std::int32_t id)
{
    const auto v = static_cast<std::uint32_t>(id);
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[std::size_t(i)] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
    return s;
}

} // namespace zelvanta::settings
