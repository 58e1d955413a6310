#pragma once

#include "core/tools/Object.h"
#include "platform/foundation/NotificationCenter.h"

// What an observer of the backend client's failures may implement. Every operation is optional:
// an observer derives from the ones it implements and is subscribed to those alone. They run
// synchronously on the thread that posts: the HTTP completion queue for the four reply and
// transport failures, the main thread for network changes.
class KivoSDK_PhpApi_HttpTool_Protocol : public virtual kivo::Object {
public:
    class ParseResponseDataError;
    class ResponseStatusCodeError;
    class ResponseSignTimeOutError;
    class RequestAbnormalError;
    class NetworkChange;
};

class KivoSDK_PhpApi_HttpTool_Protocol::ParseResponseDataError
    : public virtual KivoSDK_PhpApi_HttpTool_Protocol {
public:
    // User information: "reqUrl".
    virtual void parseResponseDataError(const kivo::Notification& notification) = 0;
};

class KivoSDK_PhpApi_HttpTool_Protocol::ResponseStatusCodeError
    : public virtual KivoSDK_PhpApi_HttpTool_Protocol {
public:
    // User information: "reqUrl".
    virtual void responseStatusCodeError(const kivo::Notification& notification) = 0;
};

class KivoSDK_PhpApi_HttpTool_Protocol::ResponseSignTimeOutError
    : public virtual KivoSDK_PhpApi_HttpTool_Protocol {
public:
    // User information: "reqUrl", "timeStamp".
    virtual void responseSignTimeOutError(const kivo::Notification& notification) = 0;
};

class KivoSDK_PhpApi_HttpTool_Protocol::RequestAbnormalError
    : public virtual KivoSDK_PhpApi_HttpTool_Protocol {
public:
    // User information: "reqUrl".
    virtual void requestAbnormalError(const kivo::Notification& notification) = 0;
};

class KivoSDK_PhpApi_HttpTool_Protocol::NetworkChange : public virtual KivoSDK_PhpApi_HttpTool_Protocol {
public:
    // User information: "networkStatus".
    virtual void networkChange(const kivo::Notification& notification) = 0;
};
