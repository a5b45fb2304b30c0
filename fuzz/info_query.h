// Asks for an info value as a consumer does.
#pragma once

#include <vector>

#include "harness.h"
#include "producer/core/return_param.h"

namespace kelcam2::fuzz {

// First the size, then the value into exactly that much room, where the sanitizer sees any excess.
template <class Query>
void queryInfo(Query query) {
    INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
    std::size_t size = 0;
    if (query(InfoReply{&type, nullptr, &size}) != GC_ERR_SUCCESS) {
        return;
    }
    std::vector<std::uint8_t> value(size);
    require(query(InfoReply{&type, value.data(), &size}) == GC_ERR_SUCCESS && size == value.size(),
            "a value does not have the size that was announced");
}

} // namespace kelcam2::fuzz
