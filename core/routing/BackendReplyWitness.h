#pragma once

#include <cstdint>
#include <optional>

namespace kivo {

// A reply object that is told how the backend answered, before it is answered: the HTTP status
// and the reply's "code" when that is a JSON integer. Answers still ignore the HTTP status; only a
// decision that throws data away needs it.
class BackendReplyWitness {
public:
    virtual ~BackendReplyWitness() = default;
    virtual void backendReplied(long httpStatus, std::optional<int64_t> code) = 0;
};

}  // namespace kivo
