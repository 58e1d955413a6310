#include "platform/uikit/ProgressSpinner.h"

namespace kivo {
namespace {

struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
};

Journal& journalState() {
    static Journal* j = new Journal();
    return *j;
}

void record(std::string entry) {
    Journal& j = journalState();
    std::lock_guard lock(j.mutex);
    j.entries.push_back(std::move(entry));
}

}  // namespace

std::shared_ptr<ProgressSpinnerView> ProgressSpinner::showAddedTo(const std::shared_ptr<UIView>& view,
                                                                  bool animated) {
    if (!view) return nullptr;
    auto spinner = std::make_shared<ProgressSpinnerView>(CGRect{{0, 0}, view->frame().size});
    spinner->animated = animated;
    view->addSubview(spinner);
    record(animated ? "show animated" : "show");
    return spinner;
}

bool ProgressSpinner::hideFor(const std::shared_ptr<UIView>& view, bool animated) {
    auto spinner = spinnerFor(view);
    if (!spinner) {
        record("hide none");
        return false;
    }
    spinner->removeFromSuperview();
    record(animated ? "hide animated" : "hide");
    return true;
}

std::shared_ptr<ProgressSpinnerView> ProgressSpinner::spinnerFor(const std::shared_ptr<UIView>& view) {
    if (!view) return nullptr;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto spinner = std::dynamic_pointer_cast<ProgressSpinnerView>(*it)) return spinner;
    }
    return nullptr;
}

std::vector<std::string> ProgressSpinner::journal() {
    Journal& j = journalState();
    std::lock_guard lock(j.mutex);
    return j.entries;
}

void ProgressSpinner::clearJournal() {
    Journal& j = journalState();
    std::lock_guard lock(j.mutex);
    j.entries.clear();
}

}  // namespace kivo
