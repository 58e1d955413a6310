#pragma once

#include <string>

#include "core/tools/Object.h"
#include "platform/foundation/NotificationCenter.h"

namespace kivo {

// Subscribes object to name when it implements the one-operation interface Op; the check is made
// here, once.
template <class Op, void (Op::*Operation)(const Notification&)>
void subscribeIfImplemented(Object* object, const std::string& name) {
    auto* op = dynamic_cast<Op*>(object);
    if (!op) return;
    NotificationCenter::defaultCenter().addObserver(object, name,
                                                    [op](const Notification& n) { (op->*Operation)(n); });
}

}  // namespace kivo
