#include "platform/uikit/Haptics.h"

#include "platform/foundation/InstalledService.h"

namespace kivo {
namespace {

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
    return InstalledService<HapticEngine>::global().getOr(
        [] { return std::make_shared<SimulatedHapticEngine>(); });
}

void HapticEngine::install(std::shared_ptr<HapticEngine> engine) {
    InstalledService<HapticEngine>::global().install(std::move(engine));
}

void SimulatedHapticEngine::prepare(UIImpactFeedbackStyle style) {
    journal_.record("prepare", nameOf(style));
}

void SimulatedHapticEngine::impact(UIImpactFeedbackStyle style) {
    journal_.record("impact", nameOf(style));
}

}  // namespace kivo
