#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/Geometry.h"

namespace kivo {

// Posted on the default notification centre whenever a screen starts or stops being captured
// (recorded, mirrored or shared); the object is the screen (UIScreen*).
inline const std::string& UIScreenCapturedDidChangeNotification =
    *new std::string("UIScreenCapturedDidChangeNotification");

// The device's screen. Any thread.
class UIScreen {
public:
    virtual ~UIScreen() = default;

    // The installed screen; by default a SimulatedScreen.
    static UIScreen& mainScreen();
    // Makes screen the main screen; the previous one stays alive.
    static void install(std::shared_ptr<UIScreen> screen);

    // In points, following the current interface orientation.
    virtual CGRect bounds() const = 0;
    virtual double scale() const = 0;
    virtual bool isCaptured() const = 0;
};

// A screen of the size and scale of the device profile (DeviceInfo::profile(), read at each
// call), in the profile's orientation until a test turns it.
class SimulatedScreen : public UIScreen {
public:
    CGRect bounds() const override;
    double scale() const override;
    bool isCaptured() const override;

    UIInterfaceOrientation interfaceOrientation() const;
    void setInterfaceOrientation(UIInterfaceOrientation orientation);
    // Posts UIScreenCapturedDidChangeNotification on the calling thread when the state changes.
    void setCaptured(bool captured);

private:
    mutable std::mutex mutex_;
    std::optional<UIInterfaceOrientation> orientation_;
    bool captured_ = false;
};

}  // namespace kivo
