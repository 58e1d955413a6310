#include "platform/uikit/AlternateIcons.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/Console.h"

namespace kivo {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<AlternateIcons> current;
    // shared() hands out references, so a replaced one is kept.
    std::vector<std::shared_ptr<AlternateIcons>> retired;
};

Installed& installed() {
    static Installed* s = new Installed();
    return *s;
}

bool bundleListsIcon(const std::string& name) {
    const Json& info = Bundle::infoDictionary();
    auto icons = info.find("CFBundleIcons");
    if (icons == info.end() || !icons->is_object()) return false;
    auto alternates = icons->find("CFBundleAlternateIcons");
    return alternates != icons->end() && alternates->is_object() && alternates->contains(name);
}

}  // namespace

AlternateIcons& AlternateIcons::shared() {
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (!s.current) s.current = std::make_shared<SimulatedAlternateIcons>();
    return *s.current;
}

void AlternateIcons::install(std::shared_ptr<AlternateIcons> icons) {
    if (!icons) return;
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (s.current) s.retired.push_back(s.current);
    s.current = std::move(icons);
}

void SimulatedAlternateIcons::setAlternateIconName(const std::optional<std::string>& name,
                                                   Completion completion) {
    Decider decider;
    {
        std::lock_guard lock(mutex_);
        journal_.push_back(name.value_or("(primary)"));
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
    Console::log("AlternateIcons: " + std::string(error ? "refused " : "would show ") + name.value_or("(primary)"));
    if (completion) MainQueue::shared().async([completion = std::move(completion), error] { completion(error); });
}

std::optional<std::string> SimulatedAlternateIcons::alternateIconName() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void SimulatedAlternateIcons::setDecider(Decider decider) {
    std::lock_guard lock(mutex_);
    decider_ = std::move(decider);
}

std::vector<std::string> SimulatedAlternateIcons::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

}  // namespace kivo
