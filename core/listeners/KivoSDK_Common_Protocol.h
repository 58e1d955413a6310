#pragma once

#include "core/tools/Object.h"
#include "platform/foundation/NotificationCenter.h"

// The SDK's own broadcasts. Every operation is optional: a listener derives from the operations
// it implements and is subscribed to those alone.
class KivoSDK_Common_Protocol : public virtual kivo::Object {
public:
    class ComponentInitFinish;
    class ComponentInitProcess;
    class CommonProtocolMsg;
    class CommonAppHeartbeat;
};

class KivoSDK_Common_Protocol::ComponentInitFinish : public virtual KivoSDK_Common_Protocol {
public:
    // The object is the component info list (a JSON array).
    virtual void ComponentInit_Finish(const kivo::Notification& notification) = 0;
};

class KivoSDK_Common_Protocol::ComponentInitProcess : public virtual KivoSDK_Common_Protocol {
public:
    // User information: the record's "status", "version" and "tag".
    virtual void ComponentInit_Process(const kivo::Notification& notification) = 0;
};

class KivoSDK_Common_Protocol::CommonProtocolMsg : public virtual KivoSDK_Common_Protocol {
public:
    // User information: "mainOrder", "subOrder", "msg".
    virtual void Common_Protocol_Msg(const kivo::Notification& notification) = 0;
};

class KivoSDK_Common_Protocol::CommonAppHeartbeat : public virtual KivoSDK_Common_Protocol {
public:
    virtual void Common_AppHeartbeat(const kivo::Notification& notification) = 0;
};
