#pragma once

#include "core/tools/Object.h"
#include "platform/foundation/NotificationCenter.h"

// Observes every commit that passes through the base reply object.
class KivoSDK_MsgCommiter_Listener : public virtual kivo::Object {
public:
    virtual void msgCommiter2EngineSuc(const kivo::Notification& notification) = 0;
};
