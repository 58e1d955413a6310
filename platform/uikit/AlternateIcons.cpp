/*
 * Answers requests to change the home screen icon without changing one: a name is judged by the
 * scripted decider or, without one, by the bundle's icon list. An accepted name becomes the
 * current icon, a refused one leaves it as it was, and either result is posted to the main queue.
 * One mutex guards the current name and the decider.
 */
#include "platform/uikit/AlternateIcons.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {
namespace {

bool bundleListsIcon(const std::string& name) {
    const Json& info = Bundle::infoDictionary();
    auto icons = info.find("CFBundleIcons");
    if (icons == info.end() || !icons->is_object()) return false;
    auto alternates = icons->find("CFBundleAlternateIcons");
    return alternates != icons->end() && alternates->is_object() && alternates->contains(name);
}

}  // namespace

AlternateIcons& AlternateIcons::shared() {
    return InstalledService<AlternateIcons>::global().getOr(
        [] { return std::make_shared<SimulatedAlternateIcons>(); });
}

void AlternateIcons::install(std::shared_ptr<AlternateIcons> icons) {
    InstalledService<AlternateIcons>::global().install(std::move(icons));
}

void SimulatedAlternateIcons::setAlternateIconName(const std::optional<std::string>& name,
                                                   Completion completion) {
    journal_.record("setAlternateIconName", name.value_or("(primary)"));
    Decider decider;
    {
        std::lock_guard lock(mutex_);
        // Copied so that it runs without the lock; a decider that calls alternateIconName() or
        // setDecider() would otherwise deadlock.
        decider = decider_;
    }
    std::optional<std::string> error;
    if (decider) {
        error = decider(name);
    } else if (name && !bundleListsIcon(*name)) {
        error = kNoSuchIconError;
    }
    if (!error) {
        std::lock_guard lock(mutex_);
        current_ = name;
    }
    Console::log("AlternateIcons: " + std::string(error ? "refused " : "would show ") +
                 name.value_or("(primary)"));
    if (completion)
        MainQueue::shared().async([completion = std::move(completion), error] { completion(error); });
}

std::optional<std::string> SimulatedAlternateIcons::alternateIconName() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void SimulatedAlternateIcons::setDecider(Decider decider) {
    std::lock_guard lock(mutex_);
    decider_ = std::move(decider);
}

}  // namespace kivo
