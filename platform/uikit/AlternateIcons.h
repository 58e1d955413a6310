#pragma once

#include "platform/foundation/CallJournal.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// The app's icon on the home screen (the application's alternate icon).
class AlternateIcons {
public:
    // Nothing on success, else the error's description.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    virtual ~AlternateIcons() = default;

    // The installed one; by default a SimulatedAlternateIcons.
    static AlternateIcons& shared();
    // Makes icons the shared one; the previous one stays alive.
    static void install(std::shared_ptr<AlternateIcons> icons);

    // Switches to the alternate icon name (nothing: the primary icon); completion runs on the main
    // queue.
    virtual void setAlternateIconName(const std::optional<std::string>& name, Completion completion) = 0;
    // The alternate icon shown now; nothing for the primary icon.
    virtual std::optional<std::string> alternateIconName() const = 0;
};

// Changes no icon but keeps track of the current one. Knows the names listed under
// "CFBundleIcons"/"CFBundleAlternateIcons" in the bundle's information list and refuses any other
// name as the platform does; a test may script the error instead. Every request is journaled.
class SimulatedAlternateIcons : public AlternateIcons {
public:
    // The platform's error for a name the bundle does not list.
    static constexpr const char* kNoSuchIconError =
        "Error Domain=NSPOSIXErrorDomain Code=2 \"No such file or directory\"";

    void setAlternateIconName(const std::optional<std::string>& name, Completion completion) override;
    std::optional<std::string> alternateIconName() const override;

    // Decides the error of every later request (nothing: success); an empty decider restores the
    // bundle's list.
    using Decider = std::function<std::optional<std::string>(const std::optional<std::string>& name)>;
    void setDecider(Decider decider);
    // "setAlternateIconName <name>" in order ("(primary)" for nothing).
    const CallJournal& journal() const { return journal_; }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> current_;
    Decider decider_;
    CallJournal journal_;
};

}  // namespace kivo
