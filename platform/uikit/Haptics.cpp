#include "platform/uikit/Haptics.h"

namespace kivo {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<HapticEngine> current;
    // shared() hands out references, so a replaced engine is kept.
    std::vector<std::shared_ptr<HapticEngine>> retired;
};

Installed& installed() {
    static Installed* s = new Installed();
    return *s;
}

const char* nameOf(UIImpactFeedbackStyle style) {
    switch (style) {
        case UIImpactFeedbackStyle::Light:
            return "light";
        case UIImpactFeedbackStyle::Medium:
            return "medium";
        case UIImpactFeedbackStyle::Heavy:
            return "heavy";
        case UIImpactFeedbackStyle::Soft:
            return "soft";
        case UIImpactFeedbackStyle::Rigid:
            return "rigid";
    }
    return "?";
}

}  // namespace

HapticEngine& HapticEngine::shared() {
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (!s.current) s.current = std::make_shared<SimulatedHapticEngine>();
    return *s.current;
}

void HapticEngine::install(std::shared_ptr<HapticEngine> engine) {
    if (!engine) return;
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (s.current) s.retired.push_back(s.current);
    s.current = std::move(engine);
}

void SimulatedHapticEngine::prepare(UIImpactFeedbackStyle style) {
    std::lock_guard lock(mutex_);
    journal_.push_back(std::string("prepare ") + nameOf(style));
}

void SimulatedHapticEngine::impact(UIImpactFeedbackStyle style) {
    std::lock_guard lock(mutex_);
    journal_.push_back(std::string("impact ") + nameOf(style));
}

std::vector<std::string> SimulatedHapticEngine::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

}  // namespace kivo
