#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/ResetForTesting.h"

namespace kivo {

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

    // Retires the installed instance; the next getOr creates the default again, as in a new
    // process. Instances handed out stay valid.
    void resetForTesting() {
        std::lock_guard lock(mutex_);
        if (current_) retired_.push_back(std::move(current_));
    }

    // One per stand-in type, never destroyed, so references outlive static destructors.
    static InstalledService& global() {
        static auto* s = withResetForTesting(ResetStage::Platform, new InstalledService());
        return *s;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<T> current_;
    std::vector<std::shared_ptr<T>> retired_;
};

}  // namespace kivo
