#pragma once

#include "core/tools/Object.h"
#include "platform/foundation/NotificationCenter.h"

// The application's lifecycle as platform notifications. Every operation is optional: a listener
// derives from the operations it implements and is subscribed to those alone.
class KivoSDK_AppLifeCycle_Protocol : public virtual kivo::Object {
public:
    class DidFinishLaunching;
    class DidBecomeActive;
    class WillResignActive;
    class DidEnterBackground;
    class WillEnterForeground;
    class WillTerminate;
};

class KivoSDK_AppLifeCycle_Protocol::DidFinishLaunching : public virtual KivoSDK_AppLifeCycle_Protocol {
public:
    virtual void didFinishLaunching(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppLifeCycle_Protocol::DidBecomeActive : public virtual KivoSDK_AppLifeCycle_Protocol {
public:
    virtual void didBecomeActive(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppLifeCycle_Protocol::WillResignActive : public virtual KivoSDK_AppLifeCycle_Protocol {
public:
    virtual void willResignActive(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppLifeCycle_Protocol::DidEnterBackground : public virtual KivoSDK_AppLifeCycle_Protocol {
public:
    virtual void didEnterBackground(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppLifeCycle_Protocol::WillEnterForeground : public virtual KivoSDK_AppLifeCycle_Protocol {
public:
    virtual void willEnterForeground(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppLifeCycle_Protocol::WillTerminate : public virtual KivoSDK_AppLifeCycle_Protocol {
public:
    virtual void willTerminate(const kivo::Notification& notification) = 0;
};
