// Roster steps that tests and benchmarks take by hand, where the windows use the rules of
// settings/roster.h. Header only: the benchmarks and the COM suite include it without linking the
// test support library.
#pragma once

#include "settings/hotsync.h"
#include "settings/roster.h"

#include <cstdint>
#include <string>

namespace zelvanta::testing
{

// Addresses row `index` again: CreatorIdAt, then LoadConduit. Returns the CreatorId.
inline std::int32_t AddressConduit(settings::LibraryObjects& lib, int index)
{
    std::int32_t creatorId = settings::CreatorIdAt(*lib.conduitManager, index);
    settings::LoadConduit(*lib.conduitData, creatorId);
    return creatorId;
}

// Name of the loaded conduit, fitted to exactly 15 characters.
inline std::string ConduitDisplayName(settings::Dispatch& conduitData)
{
    return settings::FitDisplayName(settings::ConduitFullName(conduitData));
}

} // namespace zelvanta::testing
