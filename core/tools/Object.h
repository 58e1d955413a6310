#pragma once

namespace kivo {

// Root of every class that can be created by name; protocols derive from it virtually so that a
// class adopting several of them still has one root.
class Object {
public:
    virtual ~Object() = default;
};

}  // namespace kivo
