#pragma once

#include "platform/foundation/CallJournal.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kivo {

enum class UIImpactFeedbackStyle { Light, Medium, Heavy, Soft, Rigid };

// The device's haptic engine.
class HapticEngine {
public:
    virtual ~HapticEngine() = default;

    // The installed engine; by default a SimulatedHapticEngine.
    static HapticEngine& shared();
    // Makes engine the shared one; the previous one stays alive.
    static void install(std::shared_ptr<HapticEngine> engine);

    virtual void prepare(UIImpactFeedbackStyle style) = 0;
    virtual void impact(UIImpactFeedbackStyle style) = 0;
};

// Plays nothing; records each call ("prepare medium", "impact medium") in order. Any thread.
class SimulatedHapticEngine : public HapticEngine {
public:
    void prepare(UIImpactFeedbackStyle style) override;
    void impact(UIImpactFeedbackStyle style) override;

    const CallJournal& journal() const { return journal_; }

private:
    CallJournal journal_;
};

// One impact of a fixed strength on the shared haptic engine.
class UIImpactFeedbackGenerator {
public:
    explicit UIImpactFeedbackGenerator(UIImpactFeedbackStyle style) : style_(style) {}
    void prepare() { HapticEngine::shared().prepare(style_); }
    void impactOccurred() { HapticEngine::shared().impact(style_); }

private:
    UIImpactFeedbackStyle style_;
};

}  // namespace kivo
