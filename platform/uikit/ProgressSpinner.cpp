#include "platform/uikit/ProgressSpinner.h"

namespace kivo {
namespace {

void record(std::string name, std::string detail = {}) {
    ProgressSpinner::journal().record(std::move(name), std::move(detail));
}

}  // namespace

std::shared_ptr<ProgressSpinnerView> ProgressSpinner::showAddedTo(const std::shared_ptr<UIView>& view,
                                                                  bool animated) {
    if (!view) return nullptr;
    auto spinner = std::make_shared<ProgressSpinnerView>(CGRect{{0, 0}, view->frame().size});
    spinner->animated = animated;
    view->addSubview(spinner);
    record("show", animated ? "animated" : "");
    return spinner;
}

bool ProgressSpinner::hideFor(const std::shared_ptr<UIView>& view, bool animated) {
    auto spinner = spinnerFor(view);
    if (!spinner) {
        record("hide", "none");
        return false;
    }
    spinner->removeFromSuperview();
    record("hide", animated ? "animated" : "");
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

CallJournal& ProgressSpinner::journal() {
    static CallJournal* journal = new CallJournal();
    return *journal;
}

}  // namespace kivo
