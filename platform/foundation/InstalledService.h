#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kivo {

namespace installed_service_detail {

struct Retirements {
    std::mutex mutex;
    std::vector<std::function<void()>> retire;
};

inline Retirements& retirements() {
    static auto* r = new Retirements();
    return *r;
}

}  // namespace installed_service_detail

// Retires every installed instance, so that each stand-in's next use creates its default again,
// as in a new process; for tests that share one process.
inline void resetInstalledServicesForTesting() {
    auto& r = installed_service_detail::retirements();
    std::vector<std::function<void()>> retire;
    {
        std::lock_guard lock(r.mutex);
        retire = r.retire;
    }
    // Outside the list's lock: a default being made may be creating another stand-in's holder.
    for (const auto& fn : retire) fn();
}

// The process-wide instance of a stand-in, which tests may replace. Callers hold references to
// it, so a replaced instance is kept alive rather than destroyed. Any thread.
template <class T>
class InstalledService {
public:
    // The installed instance; makeDefault() creates one on first use when none was installed.
    template <class MakeDefault>
    T& getOr(MakeDefault&& makeDefault) {
        std::lock_guard lock(mutex_);
        if (!current_) current_ = makeDefault();
        return *current_;
    }

    // A null instance is ignored.
    void install(std::shared_ptr<T> instance) {
        if (!instance) return;
        std::lock_guard lock(mutex_);
        if (current_) retired_.push_back(std::move(current_));
        current_ = std::move(instance);
    }

    // One per stand-in type, never destroyed, so references outlive static destructors.
    static InstalledService& global() {
        static auto* s = [] {
            auto* made = new InstalledService();
            auto& r = installed_service_detail::retirements();
            std::lock_guard lock(r.mutex);
            r.retire.push_back([made] { made->retire(); });
            return made;
        }();
        return *s;
    }

private:
    void retire() {
        std::lock_guard lock(mutex_);
        if (current_) retired_.push_back(std::move(current_));
    }

    std::mutex mutex_;
    std::shared_ptr<T> current_;
    std::vector<std::shared_ptr<T>> retired_;
};

}  // namespace kivo
